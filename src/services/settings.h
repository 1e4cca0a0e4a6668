// Settings entries of app_config (soft-deleted through deleted_at), the
// user's role, and system information for the About page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::settings {

struct AppConfig {
  std::string key;
  std::string value;
};
void to_json(Json& j, const AppConfig& c);

struct SystemInfo {
  std::string os;
  std::string arch;
  std::string appVersion;
  std::string dataDir;
};
void to_json(Json& j, const SystemInfo& s);

inline constexpr std::string_view kRoles[] = {"boss", "operator", "advertiser", "finance",
                                              "viewer"};

// Both take the connection lock themselves: call them without it.
Result<std::optional<std::string>> get_config_value(AppState& state, std::string_view key);
// Upsert; a soft-deleted key comes back to life with the new value.
Result<void> set_config_value(AppState& state, std::string_view key, std::string_view value);

Result<std::vector<AppConfig>> get_all_config(AppState& state);
Result<std::string> get_config(AppState& state, std::string_view key);
Result<void> set_config(AppState& state, std::string_view key, std::string_view value);
Result<void> delete_config(AppState& state, std::string_view key);
Result<std::string> get_current_role(AppState& state);
Result<void> set_current_role(AppState& state, std::string_view role);

// The machine's processor architecture as uname reports it, e.g. "x86_64".
std::string machine_arch();
SystemInfo system_info(const std::optional<std::string>& data_dir);

}  // namespace velstrand::services::settings
