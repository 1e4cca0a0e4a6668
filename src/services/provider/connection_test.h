// The two connection tests of the settings page: settings typed into the
// form (nothing stored) and a stored model with its account's key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "state/app_state.h"

namespace velstrand::services::provider {

inline constexpr const char* kTestPrompt = "Reply with the single word: pong";

// "连接成功：..." or the models probe's success text.
Result<std::string> test_provider_config(const std::string& protocol,
                                         const std::optional<std::string>& endpoint,
                                         const std::string& api_key,
                                         const std::optional<std::string>& model);

// The database lock is taken only around the lookups, never during the call.
Result<std::string> test_model_connection(AppState& state, std::string_view model_id);

}  // namespace velstrand::services::provider
