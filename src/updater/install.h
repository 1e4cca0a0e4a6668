// Putting an update's files in place. Each file is written to a temporary
// file in the target's own folder, flushed to disk, given mode 0755 and
// renamed over the target, so a crash leaves either the old or the new file,
// never a half-written one.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"
#include "updater/package.h"

namespace velstrand::updater {

Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes);

// The bridge `velstrand-mcp` beside `program`, then `program` itself. Both
// temporaries are written first; when the program cannot be renamed into
// place the old bridge is put back, so any failure leaves both old files.
Result<void> install_package(const PackageFiles& files, const std::filesystem::path& program);

}  // namespace velstrand::updater
