/*
 * Turns bytes into padded base64 and back, decoding through a reverse table built at compile time.
 * The decoder checks symbols, length and padding before it writes a byte, then gathers six bits
 * per symbol and looks at the leftover bits last, so a refused text leaves the output empty.
 */
#include "crypto/base64.h"

#include <array>

namespace velstrand::crypto {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> t{};
  // -1 marks bytes outside the alphabet, because 0 is already the value of 'A'.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kTable = make_table();

}  // namespace

std::string base64_encode(const uint8_t* data, size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  size_t rest = size - i;
  // One byte fills two symbols, the second padded with four zero bits: 0x4D splits into 19 and 16,
  // giving "TQ==".
  if (rest == 1) {
    uint32_t n = data[i] << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t n = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

bool base64_decode(std::string_view text, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // Symbols before the trailing padding.
  size_t symbols = text.size();
  size_t pad = 0;
  // At most two '=' are taken as padding; a third stays among the symbols and fails the table
  // lookup below.
  while (symbols > 0 && text[symbols - 1] == '=' && pad < 2) {
    --symbols;
    ++pad;
  }
  for (size_t i = 0; i < symbols; ++i) {
    if (kTable[static_cast<uint8_t>(text[i])] < 0) {
      error = "Invalid symbol " + std::to_string(static_cast<uint8_t>(text[i])) + ", offset " +
              std::to_string(i) + ".";
      return false;
    }
  }
  if (symbols % 4 == 1) {
    error = "Invalid input length: " + std::to_string(text.size());
    return false;
  }
  if (text.size() % 4 != 0 || (pad > 0 && (symbols + pad) % 4 != 0)) {
    error = "Invalid padding";
    return false;
  }
  out.reserve(symbols / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < symbols; ++i) {
    acc = (acc << 6) | static_cast<uint32_t>(kTable[static_cast<uint8_t>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Leftover bits must be zero, as the encoder writes them. "TR==" leaves 0001 after its one byte,
  // so symbol 82 at offset 1 is refused.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
    size_t last = symbols - 1;
    error = "Invalid last symbol " + std::to_string(static_cast<uint8_t>(text[last])) +
            ", offset " + std::to_string(last) + ".";
    out.clear();
    return false;
  }
  return true;
}

}  // namespace velstrand::crypto
