/*
 * Turns manifest text into a Release for one platform, testing each member's type before reading
 * it so that wrong input comes back as an error value. The checks run from the document through
 * version, optional texts and platform entry, and the first failure ends the parse. platform_key
 * builds the kind of key that parse_manifest looks up under "platforms".
 */
#include "updater/manifest.h"

#include <sys/utsname.h>

namespace velstrand::updater {

namespace {

AppError bad(std::string what) { return AppError::custom("更新清单无效: " + std::move(what)); }

// An optional text member: absent or null gives nothing; another type is an
// error.
Result<std::optional<std::string>> optional_text(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return bad(std::string(key) + " 不是文本");
  return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

std::string platform_key() {
  struct utsname u {};
  // The fixed fallback finds a package only if the manifest lists this very key.
  if (::uname(&u) != 0) return "linux-unknown";
  return std::string("linux-") + u.machine;
}

Result<Release> parse_manifest(std::string_view text, std::string_view platform) {
  // The last argument turns exceptions off: a syntax error gives a discarded value, which the next
  // line tests.
  Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return bad("不是 JSON 对象");

  Release r;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return bad("缺少 version");
  r.version_text = version->get<std::string>();
  auto parsed = parse_version(r.version_text);
  if (!parsed) return bad("version 不是语义化版本号: " + r.version_text);
  r.version = *parsed;
  // Dropped only after parse_version has accepted the text: "v1.2.3" is kept as "1.2.3", the form
  // fetch_verified expects in the signed comment.
  if (r.version_text.starts_with('v')) r.version_text.erase(0, 1);

  VL_ASSIGN_OR_RETURN(r.notes, optional_text(doc, "notes"));
  VL_ASSIGN_OR_RETURN(r.pub_date, optional_text(doc, "pub_date"));

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return bad("缺少 platforms");
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end()) {
    return AppError::custom("更新清单中没有本平台（" + std::string(platform) + "）的更新包");
  }
  if (!entry->is_object()) return bad(std::string(platform) + " 不是对象");
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || url->get_ref<const std::string&>().empty()) {
    return bad(std::string(platform) + " 缺少 url");
  }
  if (signature == entry->end() || !signature->is_string() ||
      signature->get_ref<const std::string&>().empty()) {
    return bad(std::string(platform) + " 缺少 signature");
  }
  r.url = url->get<std::string>();
  r.signature = signature->get<std::string>();
  // Moved last, because the iterators above point into doc.
  r.raw = std::move(doc);
  return r;
}

}  // namespace velstrand::updater
