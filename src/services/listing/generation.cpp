#include "services/listing/generation.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/json.h"
#include "core/text.h"
#include "services/provider/llm.h"
#include "services/provider/provider.h"

namespace velstrand::services::listing {

const std::string_view kListingSystemPrompt =
    "You are an expert Amazon listing copywriter. Return ONLY a raw JSON object (no markdown, "
    "no code fence, no commentary) with keys: \"title\" (string), \"bullets\" (array of exactly "
    "5 strings), \"searchTerms\" (string of space-separated backend keywords, no commas), "
    "\"description\" (string). Do not include any text outside the JSON object.";

namespace {

constexpr std::string_view kClosingText =
    "Write a compliant Amazon listing. Title <= 200 chars. Avoid prohibited/superlative claims "
    "(no \"best seller\", \"#1\", \"guarantee\", \"cure\", etc.). Return the JSON object only.";

constexpr std::string_view kFence = "```";

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the value as a whole, reported at the value's end.
class EndError : public ReadError {
 public:
  using ReadError::ReadError;
};

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

[[noreturn]] void wrong_type(const Json& v, std::string_view expected) {
  throw ReadError("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

std::string read_string(const Json& v) {
  if (!v.is_string()) wrong_type(v, "a string");
  return v.get<std::string>();
}

std::optional<std::string> read_opt_string(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return read_string(v);
}

std::vector<std::string> read_strings(const Json& v) {
  if (!v.is_array()) wrong_type(v, "a sequence");
  std::vector<std::string> out;
  for (const auto& item : v) out.push_back(read_string(item));
  return out;
}

// "searchTerms" is accepted for "search_terms".
std::string_view member_name(std::string_view key) {
  return key == "searchTerms" ? std::string_view("search_terms") : key;
}

bool is_member(std::string_view name) {
  return name == "title" || name == "bullets" || name == "search_terms" || name == "description";
}

GenListing read_object(const Json& obj) {
  GenListing out;
  bool has_title = false;
  for (const auto& [key, value] : obj.items()) {
    std::string_view name = member_name(key);
    if (name == "title") {
      out.title = read_string(value);
      has_title = true;
    } else if (name == "bullets") {
      out.bullets = read_strings(value);
    } else if (name == "search_terms") {
      out.search_terms = read_opt_string(value);
    } else if (name == "description") {
      out.description = read_opt_string(value);
    }
  }
  if (!has_title) throw EndError("missing field `title`");
  return out;
}

GenListing read_array(const Json& arr) {
  if (arr.size() > 4) {
    throw EndError("invalid length " + std::to_string(arr.size()) +
                    ", expected fewer elements in array");
  }
  if (arr.empty()) throw EndError("invalid length 0, expected struct GenListing with 4 elements");
  GenListing out;
  out.title = read_string(arr[0]);
  if (arr.size() > 1) out.bullets = read_strings(arr[1]);
  if (arr.size() > 2) out.search_terms = read_opt_string(arr[2]);
  if (arr.size() > 3) out.description = read_opt_string(arr[3]);
  return out;
}

// The reader names where it stopped: for a failure of the whole value (a
// missing member, a wrong length) that is the value's last character.
std::string at_end_of(std::string_view text, std::string description) {
  size_t last = text.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) last = 0;
  size_t line_start = text.rfind('\n', last);
  size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + last, '\n'));
  size_t column = line_start == std::string_view::npos ? last + 1 : last - line_start;
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
std::string reader_text(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

void append_if_filled(std::string& prompt, std::string_view label,
                      const std::optional<std::string>& value) {
  if (!value || text::is_blank(*value)) return;
  prompt += label;
  prompt += *value;
  prompt += '\n';
}

}  // namespace

std::string build_listing_user_prompt(const ListingDraftInput& in) {
  std::string prompt = "Product: " + in.productName + "\n";
  prompt +=
      "Target marketplace locale (write ALL copy in this language): " + in.targetLocale + "\n";
  append_if_filled(prompt, "Selling points:\n", in.sellingPoints);
  append_if_filled(prompt, "Must-include keywords: ", in.targetKeywords);
  append_if_filled(prompt, "Competitor ASINs for reference: ", in.competitorAsins);
  prompt += '\n';
  prompt += kClosingText;
  return prompt;
}

std::string clean_model_reply(std::string_view reply) {
  std::string_view t = text::trim(reply);
  if (t.substr(0, kFence.size()) == kFence) {
    t.remove_prefix(kFence.size());
    size_t line_end = t.find('\n');
    if (line_end != std::string_view::npos) t.remove_prefix(line_end + 1);
    t = text::trim(t);
    while (t.size() >= kFence.size() && t.substr(t.size() - kFence.size()) == kFence) {
      t.remove_suffix(kFence.size());
    }
    t = text::trim(t);
  }
  return std::string(t);
}

std::string_view cut_json_object(std::string_view cleaned) {
  size_t open = cleaned.find('{');
  size_t close = cleaned.rfind('}');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    return cleaned.substr(open, close - open + 1);
  }
  return cleaned;
}

std::variant<GenListing, std::string> parse_gen_listing(std::string_view json_text) {
  // Duplicates must be caught while parsing: the parsed object keeps one.
  std::set<std::string, std::less<>> seen;
  std::string duplicate;
  auto watch_keys = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key && duplicate.empty()) {
      std::string_view name = member_name(parsed.get_ref<const std::string&>());
      if (is_member(name) && !seen.emplace(name).second) duplicate = name;
    }
    return true;
  };
  try {
    Json value = Json::parse(json_text, watch_keys);
    if (!duplicate.empty()) return "duplicate field `" + duplicate + "`";
    if (value.is_object()) return read_object(value);
    if (value.is_array()) return read_array(value);
    wrong_type(value, "struct GenListing");
  } catch (const EndError& e) {
    return at_end_of(json_text, e.what());
  } catch (const ReadError& e) {
    return std::string(e.what());
  } catch (const Json::exception& e) {
    return reader_text(e.what());
  }
}

Result<ListingDraft> generate_listing(AppState& state, const ListingDraftInput& input) {
  if (text::is_blank(input.storeId) || text::is_blank(input.productName)) {
    return AppError::invalid_input("store_id / product_name 不能为空");
  }
  VL_ASSIGN_OR_RETURN(auto model, provider::load_default_model(state, "chat"));
  if (!model) {
    return AppError::custom("未配置「chat」默认模型：请在「设置 → 模型配置」添加模型并设为默认");
  }
  VL_ASSIGN_OR_RETURN(llm::LlmConfig config, provider::load_model_credentials(state, *model));

  VL_ASSIGN_OR_RETURN(std::string reply,
                      llm::chat_complete(config, build_listing_user_prompt(input),
                                         std::string(kListingSystemPrompt)));

  std::string cleaned = clean_model_reply(reply);
  auto parsed = parse_gen_listing(cut_json_object(cleaned));
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    return AppError::custom("解析模型输出失败（期望 JSON）：" + *problem + "；原文片段：" +
                            text::truncate_chars(reply, 200));
  }
  auto& listing = std::get<GenListing>(parsed);

  ListingDraftInput record = input;
  record.genTitle = listing.title;
  record.genBullets.reset();
  if (!listing.bullets.empty()) {
    std::string joined;
    for (size_t i = 0; i < listing.bullets.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += listing.bullets[i];
    }
    record.genBullets = std::move(joined);
  }
  record.genSearchTerms = listing.search_terms;
  record.genDescription = listing.description;

  VL_ASSIGN_OR_RETURN(std::string id, upsert_listing_draft_row(state, record));
  VL_ASSIGN_OR_RETURN(auto stored, query_listing_draft_by_id(state, id));
  if (!stored) return AppError::custom("生成已保存但读取失败");
  return std::move(*stored);
}

}  // namespace velstrand::services::listing
