// Semantic versions (MAJOR.MINOR.PATCH[-PRE][+BUILD]) and their precedence:
// the update check offers a release only when it is strictly newer than the
// running program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velstrand::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers, in order
  std::string build;             // ignored by precedence

  std::string to_string() const;
};

// Strict parse; a single leading "v" is tolerated (release tags often carry
// one). Numeric parts have no leading zeros.
std::optional<Version> parse_version(std::string_view text);

// <0, 0 or >0 by precedence; build metadata does not count.
int compare(const Version& a, const Version& b);

}  // namespace velstrand::updater
