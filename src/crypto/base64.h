// Standard base64 (padded). The decoder is strict: canonical padding only
// and no non-zero trailing bits, so a stored secret has one spelling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velstrand::crypto {

std::string base64_encode(const uint8_t* data, size_t size);
inline std::string base64_encode(std::string_view bytes) {
  return base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// On failure answers false and sets `error` to the decoder's text, e.g.
// "Invalid symbol 33, offset 4." or "Invalid padding".
bool base64_decode(std::string_view text, std::vector<uint8_t>& out, std::string& error);

}  // namespace velstrand::crypto
