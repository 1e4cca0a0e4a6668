// Encrypted backups of the whole database into the backup folder, their list
// and deletion, a restore staged for the next start, the integrity check of
// the live database, the backup folder setting, and CSV export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::backup {

struct BackupInfo {
  std::string name;  // empty when the file name is not valid UTF-8
  std::string path;
  uint64_t sizeBytes = 0;
  std::string modifiedAt;  // local time "%Y-%m-%d %H:%M:%S"
};
void to_json(Json& j, const BackupInfo& b);

inline constexpr std::string_view kBackupExtension = ".vlbak";
inline constexpr std::string_view kBackupDirKey = "backup_dir";

// A path as text, bytes that are not UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);

// The last component of a name given by the user, "/" and "\" both counting
// as separators; none for an empty name, one ending in ".." or a bare root.
std::optional<std::string> last_component(std::string_view name);

// The "backup_dir" setting when it is live and not blank (trimmed), else
// "backups" in the data folder. Takes the connection lock itself.
Result<std::filesystem::path> resolve_backup_dir(AppState& state);

// "velstrand_" and the local time "%Y%m%d_%H%M%S".
std::string default_backup_name();

// The CSV text (no byte-order mark): fields quoted only when needed, every
// record ended by "\n", all records as long as the header. A field that a
// spreadsheet would run as a formula (first character =, +, -, @, tab or
// carriage return, and not a plain decimal number) gets a leading "'".
Result<std::string> csv_text(const std::vector<std::string>& headers,
                             const std::vector<std::vector<std::string>>& rows);

// Writes "exports/<name>" in the data folder (owner-only) and answers its path.
Result<std::string> export_csv(const std::filesystem::path& data_dir, std::string_view filename,
                               const std::vector<std::string>& headers,
                               const std::vector<std::vector<std::string>>& rows);

// Answers the path of the new backup file.
Result<std::string> backup_database(AppState& state, const std::optional<std::string>& name);
// Newest first.
Result<std::vector<BackupInfo>> list_backups(AppState& state);
Result<std::string> db_integrity_check(AppState& state);
// Stages a backup from the backup folder as restore-staging.db for the next
// start; answers the staged file's path.
Result<std::string> restore_database(AppState& state, std::string_view backup_path);
Result<void> delete_backup(AppState& state, std::string_view name);
Result<std::string> get_backup_dir(AppState& state);
Result<std::string> set_backup_dir(AppState& state, std::string_view dir);
Result<std::string> reset_backup_dir(AppState& state);

}  // namespace velstrand::services::backup
