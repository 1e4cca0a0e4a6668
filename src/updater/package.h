// The release package: a gzip-compressed tar holding exactly two regular
// files, the program `velstrand` and the bridge `velstrand-mcp`. Anything
// else in it (another member, a directory, a link, a path) refuses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"

namespace velstrand::updater {

inline constexpr const char* kProgramMember = "velstrand";
inline constexpr const char* kBridgeMember = "velstrand-mcp";

struct PackageFiles {
  std::string program;
  std::string bridge;
};

// Unpacks into memory; each member may hold at most `max_member` bytes.
Result<PackageFiles> read_package(std::string_view tar_gz, std::size_t max_member = std::size_t(512)
                                                                                    << 20);

}  // namespace velstrand::updater
