// The pages embedded in the program: every file of the page build, stored
// Brotli-compressed under its path ("/index.html", "/assets/..."), and the
// page server's rules for finding a file and naming its content type.
//
// Nothing is cached: each lookup decompresses anew, so the only memory the
// store holds is the compressed data compiled into the executable.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velstrand::platform {

// One embedded file; entries are sorted by key (byte order).
struct AssetEntry {
  std::string_view key;
  const unsigned char* data;
  std::size_t size;
};

class AssetStore {
 public:
  AssetStore() = default;
  explicit AssetStore(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The uncompressed bytes of the file stored under exactly `key`; absent
  // when no entry has that key or its stream does not decode.
  std::optional<std::string> lookup_asset(std::string_view key) const;

  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

struct ServedAsset {
  std::string path;  // the key that answered
  std::string bytes;
  std::string content_type;
};

// Answers a request path of the page origin: percent-decoded, one trailing
// "/" and the leading "/" removed, empty meaning "index.html"; then the path,
// path + ".html", path + "/index.html" and last "index.html" are asked in
// that order. Absent only when even the entry document is missing.
std::optional<ServedAsset> serve_asset(const AssetStore& store, std::string_view request_path);

// Sent with every file the page scheme serves. The pages run with every
// command granted, so nothing they load may come from elsewhere: scripts,
// styles, fonts, images and connections only from the program's own scheme.
// Inline styles stay allowed because the component library writes them;
// images may also be data: URLs (icons inlined by the page build).
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self'; connect-src 'self'; manifest-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// ".svg" by extension; otherwise by the file's leading signature, and where
// that gives nothing or plain text, by extension (unknown ones: text/html).
std::string content_type_for(std::string_view path, std::string_view bytes);

std::string percent_decode(std::string_view text);

// The store compiled into the program by the build's embedding step.
AssetStore embedded_asset_store();

}  // namespace velstrand::platform
