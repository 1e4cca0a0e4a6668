// The path group's text operations on POSIX paths: nothing here looks at
// the file system, except that `resolve` starts from the working folder
// when no part is absolute. Separators are "/" only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velstrand::platform::path_text {

// Folds "." and "..", repeated and (but one) trailing separators; "" gives
// ".", and ".." above the root stays at the root.
std::string normalize(std::string_view path);
// The non-empty parts joined with "/", normalised; nothing gives ".".
std::string join(const std::vector<std::string>& parts);
// From the last absolute part onward (else from `cwd`), normalised, without
// a trailing separator.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
// The last part (trailing separators ignored), less `ext` when it ends so
// and is not the whole name.
std::string basename(std::string_view path, std::string_view ext = {});
// All but the last part: "." when there is none, "/" for the root.
std::string dirname(std::string_view path);
// The text after the last "." of the last part, without the dot; "" when
// that part has none or begins with its only dot (".bashrc").
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace velstrand::platform::path_text
