#pragma once

#include <string_view>

namespace velstrand::mcp {

bool is_valid_utf8(std::string_view bytes);

// True when the line is empty or holds only Unicode White_Space characters.
// The line must be valid UTF-8.
bool is_blank_line(std::string_view line);

}  // namespace velstrand::mcp
