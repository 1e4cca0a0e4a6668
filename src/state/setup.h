// Start-up set-up: the data folder, a staged restore, app.db at the current
// schema, the vault, the managed state and, last, the tray. Lives in
// src/state with the state it builds, above the database and the vault.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/error.h"
#include "state/app_state.h"

namespace velstrand {

// What set-up needs of the desktop shell. Headless tools and tests use
// NoShell.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Builds the tray with its "显示窗口"/"退出" menu; an error ends start-up.
  virtual Result<void> create_tray() = 0;
};

class NoShell final : public ShellServices {
 public:
  Result<void> create_tray() override { return Ok(); }
};

inline constexpr const char* kAppIdentifier = "com.brenmoor.velstrand";
inline constexpr const char* kDatabaseFile = "app.db";
inline constexpr const char* kRestoreStagingFile = "restore-staging.db";

// ${XDG_DATA_HOME:-$HOME/.local/share}/com.brenmoor.velstrand; Io when
// neither variable gives an absolute path.
Result<std::filesystem::path> default_data_dir();

// The first row of PRAGMA integrity_check on the file ("ok" when sound).
Result<std::string> check_database_file(const std::filesystem::path& path);

// PRAGMA user_version of a database file, read on its own connection.
Result<int32_t> database_file_version(const std::filesystem::path& path);

// Takes over restore-staging.db as app.db when it passes the check and its
// schema is not newer than this program's (a newer one is kept aside as
// restore-staging.db.newer-<UTC time>); never fails. The caller holds the
// data folder's lock exclusively.
void take_over_restore_staging(const std::filesystem::path& data_dir);

Result<std::unique_ptr<AppState>> run_setup(const std::filesystem::path& data_dir,
                                            ShellServices& shell);

}  // namespace velstrand
