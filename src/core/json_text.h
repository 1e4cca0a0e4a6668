// Reading JSON text that arrives from outside the program (the page channel,
// vlcall). Two rules hold before anything is built from it or copied:
// nesting deeper than kMaxJsonDepth is refused, and a member given twice in
// one object is noted, since a parsed object would silently keep only one of
// the two values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.h"

namespace velstrand {

inline constexpr std::size_t kMaxJsonDepth = 512;

struct DuplicateMember {
  std::vector<std::string> path;  // member names from the root to the object holding it
  std::string name;
};

struct ParsedJson {
  Json value;
  std::optional<DuplicateMember> duplicate;  // the first one in text order
};

struct JsonRefusal {
  bool too_deep;     // nested deeper than kMaxJsonDepth (else: not JSON)
  std::string text;  // the reader's description
};

std::variant<ParsedJson, JsonRefusal> parse_json_text(std::string_view text);

// The argument reader's refusal of a duplicate inside a call's arguments,
// `path` counted from the arguments object: "invalid args `input` for command
// `x`: duplicate field `title`". A duplicate argument names itself.
std::string duplicate_args_text(std::string_view command, const DuplicateMember& duplicate);

}  // namespace velstrand
