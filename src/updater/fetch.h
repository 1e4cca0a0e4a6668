// HTTPS downloads for the updater (libcurl): TLS always verified, https
// only (redirects too, at most 5), connect and stall timeouts, and a size
// cap that ends the transfer as soon as it is passed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/error.h"

namespace velstrand::updater {

struct FetchOptions {
  std::size_t max_bytes = 0;
  std::string ca_file;        // empty: the system's trusted authorities
  long total_timeout_s = 0;   // 0: none
  long stall_timeout_s = 60;  // less than 1 byte/s for this long ends it
  // Told once, before the first chunk, with the length when the server sent
  // one; then once per received chunk.
  std::function<void(std::optional<std::uint64_t> length)> on_start;
  std::function<void(std::size_t chunk)> on_chunk;
};

// True for an absolute "https://" URL (scheme case-insensitive).
bool is_https_url(std::string_view url);

// GETs `url` into memory. The error text says what failed (curl's own
// words for network and TLS errors).
Result<std::string> https_get(const std::string& url, const FetchOptions& options);

}  // namespace velstrand::updater
