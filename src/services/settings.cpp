/*
 * Keeps key and value settings in the app_config table and builds the user's role and the system
 * information on top. Reads and writes of single settings go through get_config_value and
 * set_config_value, which lock the connection; get_config, set_config and the role functions add
 * their own rules and must not hold that lock when they call them. Deletion only stamps
 * deleted_at, and the reads skip stamped rows.
 */
#include "services/settings.h"

#include <sys/utsname.h>

#include "core/version.h"
#include "crypto/vault.h"

namespace velstrand::services::settings {

using database::Row;

void to_json(Json& j, const AppConfig& c) { j = Json{{"key", c.key}, {"value", c.value}}; }

void to_json(Json& j, const SystemInfo& s) {
  j = Json{{"os", s.os}, {"arch", s.arch}, {"appVersion", s.appVersion}, {"dataDir", s.dataDir}};
}

// A failed lock or prepare is returned as an error, while a missing key, a soft-deleted one and a
// failed read all come back as an empty optional.
Result<std::optional<std::string>> get_config_value(AppState& state, std::string_view key) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(
      auto stmt,
      conn->prepare("SELECT value FROM app_config WHERE key = ?1 AND deleted_at IS NULL"));
  // A failure while the row is read counts as no value.
  if (!stmt.bind_all(key).ok()) return std::optional<std::string>();
  auto has_row = stmt.step();
  if (!has_row.ok() || !*has_row) return std::optional<std::string>();
  try {
    // The text is put into an owned string while the statement still stands on its row.
    return std::optional<std::string>(stmt.row().text(0));
  } catch (const database::ColumnError&) {
    return std::optional<std::string>();
  }
}

Result<void> set_config_value(AppState& state, std::string_view key, std::string_view value) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // updated_at is set on the insert and on the update alike, in local time.
  VL_TRY(conn->execute(
      "INSERT INTO app_config (key, value, updated_at) VALUES (?1, ?2, datetime('now', "
      "'localtime')) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, "
      "deleted_at = NULL",
      key, value));
  return Ok();
}

Result<std::vector<AppConfig>> get_all_config(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query("SELECT key, value FROM app_config WHERE deleted_at IS NULL ORDER BY key",
                     [](const Row& r) {
                       return AppConfig{r.text(0), r.text(1)};
                     });
}

// Turns the empty optional into a not-found error, for callers that need the setting to exist.
Result<std::string> get_config(AppState& state, std::string_view key) {
  VL_ASSIGN_OR_RETURN(auto value, get_config_value(state, key));
  if (!value) return AppError::not_found("配置项 '" + std::string(key) + "' 不存在");
  return std::move(*value);
}

Result<void> set_config(AppState& state, std::string_view key, std::string_view value) {
  // Only the key is checked; an empty value is stored like any other.
  if (key.empty()) return AppError::invalid_input("配置键不能为空");
  return set_config_value(state, key, value);
}

Result<void> delete_config(AppState& state, std::string_view key) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Only a live row matches, so deleting a key twice changes 0 rows the second time, answers not
  // found and keeps the first deletion time.
  VL_ASSIGN_OR_RETURN(
      int64_t changed,
      conn->execute("UPDATE app_config SET deleted_at = datetime('now', 'localtime') "
                    "WHERE key = ?1 AND deleted_at IS NULL",
                    key));
  if (changed == 0) return AppError::not_found("配置项 '" + std::string(key) + "' 不存在");
  return Ok();
}

// The stored text must equal an entry of kRoles exactly, so "finance" is answered as it is, while
// "Finance" or no value gives "boss". A failed lock or prepare is still returned as an error.
Result<std::string> get_current_role(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto value, get_config_value(state, "current_role"));
  if (value) {
    for (auto role : kRoles) {
      if (*value == role) return std::string(role);
    }
  }
  return std::string("boss");
}

Result<void> set_current_role(AppState& state, std::string_view role) {
  return set_config_value(state, "current_role", role);
}

std::string machine_arch() {
  utsname u{};
  // A failed call and an empty machine name both end in "unknown". The return copies the
  // characters into a string, so nothing points into the local struct.
  if (::uname(&u) == 0 && u.machine[0] != '\0') return u.machine;
  return "unknown";
}

SystemInfo system_info(const std::optional<std::string>& data_dir) {
  return SystemInfo{crypto::kOsName, machine_arch(), kPackageVersion, data_dir.value_or("unknown")};
}

}  // namespace velstrand::services::settings
