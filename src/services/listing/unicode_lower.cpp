/*
 * Lower-cases UTF-8 text in two passes: decode splits it into code points alongside their source
 * bytes, then to_lower maps them one by one and encodes the result. Having the whole list decoded
 * lets ends_word look both ways from a capital sigma. The lookup tables have to be sorted by first
 * without overlaps, because the lookups are binary searches that test a single candidate.
 */
#include "services/listing/unicode_lower.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace velstrand::services::listing {

namespace {

// Describes count code points, stride apart, that are lowered by adding delta. With {0x100, 3, 2,
// 1}, 0x102 has offset 2 and becomes 0x103, while 0x101 falls between steps and 0x106 lies past
// the third, so both stay. stride must not be 0.
struct LowerRun {
  uint32_t first;
  uint32_t count;
  uint32_t stride;
  int32_t delta;
};

struct Range {
  uint32_t first;
  uint32_t last;
};

#include "services/listing/unicode_lower_tables.inc"

constexpr uint32_t kInvalid = 0xFFFFFFFF;
constexpr uint32_t kCapitalSigma = 0x03A3;

// upper_bound finds the first range that starts after cp, so the one before it is the only one
// that can hold cp.
bool in_ranges(const Range* begin, const Range* end, uint32_t cp) {
  auto it =
      std::upper_bound(begin, end, cp, [](uint32_t c, const Range& r) { return c < r.first; });
  return it != begin && cp <= std::prev(it)->last;
}

bool is_cased(uint32_t cp) { return in_ranges(std::begin(kCased), std::end(kCased), cp); }

bool is_case_ignorable(uint32_t cp) {
  return in_ranges(std::begin(kCaseIgnorable), std::end(kCaseIgnorable), cp);
}

uint32_t simple_lower(uint32_t cp) {
  auto it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), cp,
                             [](uint32_t c, const LowerRun& r) { return c < r.first; });
  if (it == std::begin(kLowerRuns)) return cp;
  const LowerRun& run = *std::prev(it);
  uint32_t offset = cp - run.first;
  if (offset % run.stride != 0 || offset / run.stride >= run.count) return cp;
  // Added in 64 bits because delta may be negative.
  return static_cast<uint32_t>(static_cast<int64_t>(cp) + run.delta);
}

// One code point per element; kInvalid marks a byte that starts no valid
// sequence (kept in `bytes` at the same index).
void decode(std::string_view s, std::vector<uint32_t>& cps, std::vector<std::string_view>& bytes) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Keeps the payload bits of the lead byte: for two bytes the mask is 0x1F, so 0xC3 0x84 gives
    // 3, then 3 << 6 | 4 = 0xC4.
    uint32_t cp = len == 1 ? c : len ? (c & (0xFF >> (len + 1))) : 0;
    bool valid = len != 0 && i + len <= s.size();
    for (size_t k = 1; valid && k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      valid = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      cps.push_back(kInvalid);
      bytes.push_back(s.substr(i, 1));
      // Moves on by a single byte, so a valid sequence right after a stray byte is still found.
      ++i;
      continue;
    }
    cps.push_back(cp);
    bytes.push_back(s.substr(i, len));
    i += len;
  }
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Final_Sigma: a cased letter before (skipping case-ignorables) and none
// after.
bool ends_word(const std::vector<uint32_t>& cps, size_t at) {
  bool cased_before = false;
  for (size_t i = at; i-- > 0;) {
    if (cps[i] != kInvalid && is_case_ignorable(cps[i])) continue;
    // An invalid byte is neither skipped nor cased, so it ends the search as a space does.
    cased_before = cps[i] != kInvalid && is_cased(cps[i]);
    break;
  }
  if (!cased_before) return false;
  for (size_t i = at + 1; i < cps.size(); ++i) {
    if (cps[i] != kInvalid && is_case_ignorable(cps[i])) continue;
    return !(cps[i] != kInvalid && is_cased(cps[i]));
  }
  return true;
}

}  // namespace

std::string to_lower(std::string_view s) {
  std::vector<uint32_t> cps;
  std::vector<std::string_view> bytes;
  decode(s, cps, bytes);
  std::string out;
  // A starting size: U+0130 takes two bytes in and three out, so the text may grow.
  out.reserve(s.size());
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t cp = cps[i];
    if (cp == kInvalid) {
      out += bytes[i];
    } else if (cp < 0x80) {
      out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    } else if (cp == 0x0130) {
      out += "i\xCC\x87";  // i followed by combining dot above
    } else if (cp == kCapitalSigma) {
      append_utf8(out, ends_word(cps, i) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, simple_lower(cp));
    }
  }
  return out;
}

}  // namespace velstrand::services::listing
