/*
 * Parses one line as strict JSON and builds its compact form in the same pass, with the token
 * placed in the outermost object. run() insists on a single object, and value() picks a reader
 * from the next character; object() and array() call back into value() for nested content. The
 * readers share the cursor pos_ and the nesting count depth_. A false from a reader ends the whole
 * parse, and run() drops the partly written output. Strings are decoded and then encoded again by
 * write_string, so different spellings of one string come out alike.
 */
#include "json_rewrite.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace velstrand::mcp {

namespace {

// Bounds the recursion through value(), object() and array(), so nested input cannot use up the
// stack. The outermost object counts as level 1.
constexpr int kMaxDepth = 127;

// Copies runs of plain bytes with one append each and escapes just the quote, the backslash and
// bytes below 0x20. Bytes from 0x80 up pass through, so non-ASCII text leaves as raw UTF-8.
void write_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters without
    // this cast.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.append(s, plain_from);
  out.push_back('"');
}

// Writes a finite double in the shortest form that reads back as the same
// value: plain decimals for exponents -5..15, otherwise d.ddde+X.
void write_double(std::string& out, double value) {
  // Without a precision argument to_chars gives the shortest round-trip digits. The longest
  // results, such as -1.7976931348623157e+308, take 24 characters, so the buffer cannot overflow.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  // Splits the text into bare digits and an exponent: 1.25e+02 gives digits "125" and exp 2, with
  // the point implied after the first digit.
  const std::size_t e_pos = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exp = 0;
  std::string_view exp_text = sci.substr(e_pos + 1);
  // from_chars does not accept a leading plus sign.
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
  const int n = static_cast<int>(digits.size());

  if (exp >= -5 && exp <= 15) {
    // All digits lie left of the point, so zeros fill the gap: 1.5e+03 has n = 2 and exp = 3,
    // giving "15", two zeros and ".0", or 1500.0. Zero itself comes out as 0.0.
    if (exp >= n - 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exp - n + 1), '0');
      out += ".0";
    } else if (exp >= 0) {
      // The point falls inside the digits: "125" with exp 1 becomes 12.5.
      out.append(digits, 0, static_cast<std::size_t>(exp + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exp + 1));
    } else {
      out += "0.";
      // "15" with exp -3 gets two zeros after the point and becomes 0.0015.
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return;
  }
  // The exponent is written without padding: to_chars gives 2.5e-07, this gives 2.5e-7. A single
  // digit gets no point, as in 1e+16.
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exp < 0 ? '-' : '+');
  out += std::to_string(exp < 0 ? -exp : exp);
}

// Expects a code point that is not a surrogate; string() pairs or rejects those first. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A strict RFC 8259 reader that writes the compact form while it reads.
class Rewriter {
 public:
  Rewriter(std::string_view text, std::string_view token) : s_(text), token_(token) {}

  // Meant for one call per Rewriter, since pos_ and depth_ are not reset.
  std::optional<std::string> run() {
    skip_ws();
    if (pos_ >= s_.size() || s_[pos_] != '{') return std::nullopt;
    std::string out;
    // The 16 spare bytes cover the added name, quotes, colon and comma. Escapes or reformatted
    // numbers may need more, and the string then grows by itself.
    out.reserve(s_.size() + token_.size() + 16);
    if (!object(out, true)) return std::nullopt;
    skip_ws();
    // Text after the closing brace, as in "{} {}", fails the whole line.
    if (pos_ != s_.size()) return std::nullopt;
    return out;
  }

 private:
  struct Member {
    std::string name;
    std::string value;  // already in compact form
  };

  // False at the end of input, so callers need no bounds check of their own.
  bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

  void skip_ws() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // Callers skip white space first. Unexpected characters land in number(), which refuses whatever
  // does not start with a minus or a digit.
  bool value(std::string& out) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '{':
        return object(out, false);
      case '[':
        return array(out);
      case '"': {
        std::string decoded;
        if (!string(decoded)) return false;
        write_string(out, decoded);
        return true;
      }
      case 't':
        return literal(out, "true");
      case 'f':
        return literal(out, "false");
      case 'n':
        return literal(out, "null");
      default:
        return number(out);
    }
  }

  bool literal(std::string& out, std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. What
    // follows the word is left to the caller: in "truex" the x is neither a comma nor a closing
    // bracket.
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    out += word;
    return true;
  }

  bool object(std::string& out, bool top_level) {
    if (++depth_ > kMaxDepth) return false;
    ++pos_;  // '{'
    // Members are held back instead of written at once, because their output order is known only
    // after the last name has been read.
    std::vector<Member> members;
    skip_ws();
    if (at('}')) {
      ++pos_;
    } else {
      for (;;) {
        skip_ws();
        // Also reached after a comma, so a trailing comma as in {"a":1,} fails here.
        if (!at('"')) return false;
        Member m;
        if (!string(m.name)) return false;
        skip_ws();
        if (!at(':')) return false;
        ++pos_;
        skip_ws();
        if (!value(m.value)) return false;
        members.push_back(std::move(m));
        skip_ws();
        if (at(',')) {
          ++pos_;
          continue;
        }
        if (!at('}')) return false;
        ++pos_;
        break;
      }
    }
    --depth_;

    if (top_level) {
      std::erase_if(members, [](const Member& m) { return m.name == "token"; });
      Member t{"token", {}};
      write_string(t.value, token_);
      members.push_back(std::move(t));
    }
    // Byte order of names; of several members with one name the last wins.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.name < b.name; });
    out.push_back('{');
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // The stable sort leaves equal names in input order, so skipping a member whose successor
      // has the same name keeps the latest: {"a":1,"a":2} gives {"a":2}.
      if (i + 1 < members.size() && members[i + 1].name == members[i].name) continue;
      if (!first) out.push_back(',');
      first = false;
      write_string(out, members[i].name);
      out.push_back(':');
      out += members[i].value;
    }
    out.push_back('}');
    return true;
  }

  // Elements keep their order, so they go straight to the output. On failure `out` is left with
  // partial text.
  bool array(std::string& out) {
    if (++depth_ > kMaxDepth) return false;
    ++pos_;  // '['
    out.push_back('[');
    skip_ws();
    if (at(']')) {
      ++pos_;
    } else {
      for (bool first = true;; first = false) {
        if (!first) out.push_back(',');
        skip_ws();
        // After a trailing comma value() meets the closing bracket and fails, so [1,] is refused.
        if (!value(out)) return false;
        skip_ws();
        if (at(',')) {
          ++pos_;
          continue;
        }
        if (!at(']')) return false;
        ++pos_;
        break;
      }
    }
    out.push_back(']');
    --depth_;
    return true;
  }

  bool hex4(char32_t& unit) {
    // pos_ never passes the end of the text, so the unsigned subtraction cannot wrap.
    if (s_.size() - pos_ < 4) return false;
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      unit <<= 4;
      if (c >= '0' && c <= '9') {
        unit |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // Reads a string at '"' and leaves its decoded bytes in `decoded`.
  bool string(std::string& decoded) {
    ++pos_;  // opening quote
    std::size_t plain_from = pos_;
    for (;;) {
      if (pos_ >= s_.size()) return false;
      const auto c = static_cast<unsigned char>(s_[pos_]);
      // Raw control characters are not allowed inside a JSON string; they must arrive escaped.
      if (c < 0x20) return false;
      if (c == '"') {
        decoded.append(s_, plain_from, pos_ - plain_from);
        ++pos_;
        return true;
      }
      if (c != '\\') {
        ++pos_;
        continue;
      }
      // Flush the plain run before the escape; plain_from is moved past the escape once it has
      // been decoded.
      decoded.append(s_, plain_from, pos_ - plain_from);
      ++pos_;
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          decoded.push_back(e);
          break;
        case 'b':
          decoded.push_back('\b');
          break;
        case 'f':
          decoded.push_back('\f');
          break;
        case 'n':
          decoded.push_back('\n');
          break;
        case 'r':
          decoded.push_back('\r');
          break;
        case 't':
          decoded.push_back('\t');
          break;
        case 'u': {
          char32_t unit;
          if (!hex4(unit)) return false;
          // A low surrogate is valid only as the second half of a pair, and that half is read
          // below.
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low;
            if (s_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(decoded, unit);
          break;
        }
        default:
          return false;
      }
      plain_from = pos_;
    }
  }

  bool digits() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool number(std::string& out) {
    const std::size_t start = pos_;
    const bool negative = at('-');
    if (negative) ++pos_;
    // No digits are read after a leading zero, so in "01" the 1 is left over and the caller
    // rejects it.
    if (at('0')) {
      ++pos_;
    } else if (pos_ < s_.size() && s_[pos_] >= '1' && s_[pos_] <= '9') {
      digits();
    } else {
      return false;
    }
    const std::size_t int_end = pos_;
    bool is_integer = true;
    if (at('.')) {
      ++pos_;
      if (!digits()) return false;
      is_integer = false;
    }
    const std::size_t mantissa_end = pos_;
    if (at('e') || at('E')) {
      ++pos_;
      if (at('+') || at('-')) ++pos_;
      if (!digits()) return false;
      is_integer = false;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;

    if (is_integer) {
      // Integers that fit a u64, or an i64 from -1 down, keep their text.
      bool fits;
      if (negative) {
        std::int64_t v = 0;
        // "-0" parses as 0, fails v <= -1 and goes on to the double path, which keeps the sign and
        // writes -0.0.
        fits = std::from_chars(first, last, v).ec == std::errc() && v <= -1;
      } else {
        std::uint64_t v = 0;
        fits = std::from_chars(first, last, v).ec == std::errc();
      }
      if (fits) {
        out.append(first, last);
        return true;
      }
    }

    // Integers too big for 64 bits end up here as well: 18446744073709551616 is written as
    // 1.8446744073709552e+19.
    double v = 0;
    const auto res = std::from_chars(first, last, v);
    // from_chars reports overflow and underflow with the same code, so the size is worked out from
    // the text: 1e400 gives 400 and fails, 1e-400 gives -400 and becomes zero.
    if (res.ec == std::errc::result_out_of_range) {
      // Too small rounds to zero; too large is not a JSON number we accept.
      if (leading_exponent(start + (negative ? 1 : 0), int_end, mantissa_end) >= 0) return false;
      v = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || res.ptr != last) {
      return false;
    }
    write_double(out, v);
    return true;
  }

  // Decimal exponent of the first significant digit of a non-zero number,
  // saturated far outside the range of a double.
  std::int64_t leading_exponent(std::size_t int_start, std::size_t int_end,
                                std::size_t mantissa_end) const {
    std::int64_t lead = 0;
    bool found = false;
    for (std::size_t i = int_start; i < int_end && !found; ++i) {
      if (s_[i] != '0') {
        // In "250" the 2 is three places before int_end, which gives 2.
        lead = static_cast<std::int64_t>(int_end - i) - 1;
        found = true;
      }
    }
    for (std::size_t i = int_end + 1; i < mantissa_end && !found; ++i) {
      if (s_[i] != '0') {
        // In "0.004" the 4 is three places after the point, which gives -3.
        lead = -static_cast<std::int64_t>(i - int_end);
        found = true;
      }
    }
    std::int64_t exp = 0;
    std::size_t i = mantissa_end;
    if (i < pos_) {
      ++i;  // 'e'
      bool exp_negative = false;
      if (s_[i] == '+' || s_[i] == '-') exp_negative = s_[i++] == '-';
      for (; i < pos_; ++i) {
        // The cap keeps a very long exponent from overflowing the 64-bit integer.
        exp = std::min<std::int64_t>(exp * 10 + (s_[i] - '0'), 1'000'000'000);
      }
      if (exp_negative) exp = -exp;
    }
    return lead + exp;
  }

  // Views only: the line and the token must outlive the Rewriter.
  std::string_view s_;
  std::string_view token_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::optional<std::string> inject_token(std::string_view line, std::string_view token) {
  return Rewriter(line, token).run();
}

}  // namespace velstrand::mcp
