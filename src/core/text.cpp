/*
 * Handles UTF-8 text byte by byte, makes random ids and writes times as text. Trimming, counting
 * and truncating share one forgiving decoder, which steps over a byte it cannot read as a single
 * character, so they get through damaged input. Validation and repair apply the strict byte ranges
 * of well-formed UTF-8 instead.
 */
#include "core/text.h"

#include <cstdint>
#include <ctime>

#include "core/random.h"

namespace velstrand::text {

namespace {

// Decodes one UTF-8 sequence at s[i]; answers its length (1 for a bad byte).
size_t decode(std::string_view s, size_t i, uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits give the length: 0xE4 >> 4 is 14, so 3 bytes. A continuation byte
  // such as 0x80 fits no pattern and gets 0.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    cp = 0xFFFD;
    return 1;
  }
  cp = len == 1 ? c : (c & (0xFF >> (len + 1)));
  for (size_t k = 1; k < len; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    // A broken sequence uses up only its lead byte, so the byte that broke it is read again as a
    // possible start.
    if ((cc & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  return len;
}

bool is_white_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

// The result points into `s` and must not outlive its bytes. For all-blank text the first loop
// reaches the end and the second never runs.
std::string_view trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    uint32_t cp;
    size_t len = decode(s, begin, cp);
    if (!is_white_space(cp)) break;
    begin += len;
  }
  size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last character.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    uint32_t cp;
    size_t len = decode(s, start, cp);
    // Stepping back over a stray continuation byte can land too far: in "a \x80" it reaches the
    // space, whose length 1 stops short of `end`, so trimming ends there.
    if (start + len != end || !is_white_space(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

size_t char_count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    uint32_t cp;
    i += decode(s, i, cp);
  }
  return n;
}

std::string truncate_chars(std::string_view s, size_t max_chars) {
  size_t i = 0;
  size_t n = 0;
  while (i < s.size() && n < max_chars) {
    uint32_t cp;
    i += decode(s, i, cp);
    ++n;
  }
  // Text of exactly `max_chars` characters returns here uncut; otherwise the ellipsis comes on top
  // of the limit.
  if (i >= s.size()) return std::string(s);
  return std::string(s.substr(0, i)) + "…";
}

size_t utf8_sequence_length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t len = 0;
  // Only the second byte's range varies with the lead: after 0xE0, anything under 0xA0 would
  // encode a value below U+0800, which two bytes can hold.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return len;
}

bool is_valid_utf8(std::string_view s, size_t* bad_index) {
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_sequence_length(s, i);
    if (n == 0) {
      if (bad_index) *bad_index = i;
      return false;
    }
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c == 0xE0) {
      need = 2, lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      need = 2;
    } else if (c == 0xED) {
      need = 2, hi = 0x9F;
    } else if (c == 0xF0) {
      need = 3, lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
      need = 3;
    } else if (c == 0xF4) {
      need = 3, hi = 0x8F;
    }
    size_t j = i + 1;
    int got = 0;
    while (got < need && j < s.size()) {
      auto cc = static_cast<unsigned char>(s[j]);
      // The byte that fails is left for the next round: E4 B8 41 gives one U+FFFD for E4 B8, then
      // "A".
      if (cc < lo || cc > hi) break;
      ++j, ++got;
      lo = 0x80, hi = 0xBF;
    }
    if (need > 0 && got == need) {
      out.append(s.substr(i, j - i));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i = j;
  }
  return out;
}

std::string new_uuid() {
  auto b = random_bytes(16);
  // The high nibble becomes version 4, and the next line sets the variant bits 10: 0xFF turns into
  // 0x4F here and 0xBF there.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 15];
  }
  return out;
}

namespace {

std::string time_text(const std::tm& tm, const char* format) {
  char buf[64];
  // strftime answers 0 when the text does not fit and leaves the buffer unspecified, so taking n
  // as the length gives an empty string.
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

}  // namespace

std::string local_time_text(std::time_t t, const char* format) {
  std::tm local{};
  localtime_r(&t, &local);
  return time_text(local, format);
}

std::string utc_time_text(std::time_t t, const char* format) {
  std::tm utc{};
  gmtime_r(&t, &utc);
  return time_text(utc, format);
}

std::string utc_stamp() { return utc_time_text(std::time(nullptr), "%Y%m%dT%H%M%SZ"); }

}  // namespace velstrand::text
