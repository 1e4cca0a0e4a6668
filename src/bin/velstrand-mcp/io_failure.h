#pragma once

#include <optional>
#include <string>

namespace velstrand::mcp {

// An input/output failure as reported on the "Error: " line.
struct IoFailure {
  std::string kind;  // e.g. "ConnectionRefused", "InvalidData"
  std::string message;
  int os_code = 0;  // errno, 0 for the bridge's own failures

  static IoFailure from_errno(int code);
  std::string describe() const;
};

// nullopt on success.
using IoStatus = std::optional<IoFailure>;

}  // namespace velstrand::mcp
