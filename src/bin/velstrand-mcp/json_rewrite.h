#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velstrand::mcp {

// When `line` is exactly one JSON object, returns it re-written compactly with
// members sorted by name at every level and the string member "token" set to
// `token`. Returns nullopt for anything else (arrays, scalars, text that is not
// JSON, nesting deeper than 127 levels): such a line goes out unchanged.
// `line` and `token` must be valid UTF-8.
std::optional<std::string> inject_token(std::string_view line, std::string_view token);

}  // namespace velstrand::mcp
