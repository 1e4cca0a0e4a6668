// Small text helpers shared by the services: Unicode-aware trimming and
// character counts (characters are Unicode scalar values of UTF-8 text),
// random ids.
#pragma once

#include <cstddef>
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

// A random version-4 UUID in lower-case hyphenated form.
std::string new_uuid();

}  // namespace velstrand::text
