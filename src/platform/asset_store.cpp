/*
 * Serves the embedded page files for request paths. serve_asset() decodes the path, tries a few
 * candidate keys in the store, and labels the first hit with a content type. The store finds an
 * entry by binary search and unpacks its Brotli data anew on each lookup, so the bytes returned
 * belong to the caller.
 */
#include "platform/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace velstrand::platform {

namespace {

// Absent when the data is malformed, cut short or followed by extra bytes; partial output is never
// returned.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::array<unsigned char, 64 * 1024> buffer;
  std::size_t available_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult result;
  // Each round empties up to 64 KiB into `out`. Truncated data asks for more input, which ends the
  // loop and counts as failure below.
  do {
    std::size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Trailing bytes after a complete stream make it malformed as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

bool starts_with(std::string_view bytes, std::string_view sig) { return bytes.starts_with(sig); }

// The signatures of the binary files a page build can hold; text formats
// (HTML, scripts, styles) have none and go by their extension.
std::optional<std::string> sniff(std::string_view b) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of a literal, which matters for signatures containing zero
  // bytes: as a plain C string, one starting with zero would be empty and match everything.
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
  // Bytes 4 to 7 hold the RIFF size and vary, so they are skipped. The length test keeps substr(8,
  // 4) within bounds.
  if (b.size() >= 12 && starts_with(b, "RIFF"sv) && b.substr(8, 4) == "WEBP") return "image/webp";
  if (starts_with(b, "\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (starts_with(b, "wOFF"sv)) return "font/woff";
  if (starts_with(b, "wOF2"sv)) return "font/woff2";
  if (starts_with(b, "%PDF-"sv)) return "application/pdf";
  if (starts_with(b, "\x00asm"sv)) return "application/wasm";
  return std::nullopt;
}

// Only the last path segment counts: "/v1.2/page" has no extension.
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

std::optional<std::string> AssetStore::lookup_asset(std::string_view key) const {
  // Needs entries_ sorted by key in byte order; an entry out of order could be missed.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return std::nullopt;
  return brotli_decompress(it->data, it->size);
}

std::string percent_decode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or invalid escape stays as written: "%4G" is kept, while "%20" becomes a
    // space. Decoding runs once, so "%2520" gives "%20".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
  std::string_view ext = extension_of(path);
  // SVG is text without a signature, so its extension decides. For the other types a recognised
  // signature outranks the extension.
  if (ext == "svg") return "image/svg+xml";
  if (auto sniffed = sniff(bytes)) return *sniffed;
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  return "text/html";
}

std::optional<ServedAsset> serve_asset(const AssetStore& store, std::string_view request_path) {
  std::string path = percent_decode(request_path);
  // "/about/" becomes "about", and "/" becomes empty and so "index.html".
  if (path.ends_with('/')) path.pop_back();
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // For "about" the keys are "/about", "/about.html", "/about/index.html" and finally
  // "/index.html", so an unknown path gets the start page. An entry that fails to unpack is passed
  // over like a missing one.
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = "/" + candidate;
    if (auto bytes = store.lookup_asset(key)) {
      ServedAsset out{key, std::move(*bytes), {}};
      // Typed by the key that was found, not the one requested: a missing "/x.css" answered with
      // the start page is still HTML.
      out.content_type = content_type_for(key, out.bytes);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace velstrand::platform
