// Small text helpers shared by the services: Unicode-aware trimming and
// character counts (characters are Unicode scalar values of UTF-8 text),
// random ids.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace velstrand::text {

// Strips characters with the Unicode White_Space property at both ends.
std::string_view trim(std::string_view s);
inline bool is_blank(std::string_view s) { return trim(s).empty(); }

// Number of Unicode scalar values (invalid bytes count one each).
size_t char_count(std::string_view s);

// The first `max_chars` characters of `s`; "…" is appended only when
// something was cut.
std::string truncate_chars(std::string_view s, size_t max_chars);

// Length of the well-formed UTF-8 sequence at s[i] (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is ill-formed.
size_t utf8_sequence_length(std::string_view s, size_t i);

// Whether all of `s` is well-formed UTF-8; on false, `bad_index` (when
// given) receives the offset of the first ill-formed byte.
bool is_valid_utf8(std::string_view s, size_t* bad_index = nullptr);

// `s` with every maximal ill-formed subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s);

// A random version-4 UUID in lower-case hyphenated form.
std::string new_uuid();

// `t` as local or as UTC time, written by strftime's `format`.
std::string local_time_text(std::time_t t, const char* format);
std::string utc_time_text(std::time_t t, const char* format);

// The current UTC time as 20261218T063000Z, for names of files kept aside.
std::string utc_stamp();

}  // namespace velstrand::text
