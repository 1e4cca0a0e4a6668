// Model provider accounts (one encrypted API key each) and the AI models
// under them, with one enabled default model per kind; and the services that
// turn a stored model into the configuration of one provider call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "services/provider/llm.h"
#include "state/app_state.h"

namespace velstrand::services::provider {

// What the pages see of an account: never the key, only whether one is set.
struct ProviderAccount {
  std::string id;
  std::string name;
  std::optional<std::string> endpoint;
  std::string protocol;
  std::optional<std::string> extra;
  bool hasKey = false;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const ProviderAccount& a);

struct ProviderAccountInput {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::string> endpoint;
  std::string protocol;
  std::optional<std::string> extra;
  std::optional<std::string> apiKey;

  static ProviderAccountInput read(const Json& value);  // defined by the command module
};

struct AiModel {
  std::string id;
  std::string accountId;
  std::string kind;
  std::string model;
  std::optional<std::string> displayName;
  bool enabled = true;
  bool isDefault = false;
  std::optional<std::string> params;
  std::optional<std::string> extra;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const AiModel& m);

struct AiModelInput {
  std::optional<std::string> id;
  std::string accountId;
  std::string kind;
  std::string model;
  std::optional<std::string> displayName;
  std::optional<std::string> params;
  std::optional<std::string> extra;

  static AiModelInput read(const Json& value);  // defined by the command module
};

inline constexpr std::string_view kModelKinds[] = {
    "chat", "reasoning", "image", "video", "music", "tts", "vision", "asr", "embedding"};

// Each of these takes the connection lock for its own statements and
// releases it before returning: call them without the lock held.
Result<std::optional<AiModel>> load_default_model(AppState& state, std::string_view kind);
Result<std::optional<AiModel>> query_ai_model(AppState& state, std::string_view id);
Result<std::optional<ProviderAccount>> query_provider_account(AppState& state, std::string_view id);
// The account's protocol, endpoint and decrypted key with the model's id and
// parameters.
Result<llm::LlmConfig> load_model_credentials(AppState& state, const AiModel& model);

Result<std::vector<ProviderAccount>> list_provider_accounts(AppState& state);
Result<std::string> save_provider_account(AppState& state, const ProviderAccountInput& input);
Result<void> delete_provider_account(AppState& state, std::string_view id);
Result<std::vector<AiModel>> list_ai_models(AppState& state,
                                            const std::optional<std::string>& account_id);
Result<std::string> save_ai_model(AppState& state, const AiModelInput& input);
Result<void> delete_ai_model(AppState& state, std::string_view id);
Result<void> set_ai_model_enabled(AppState& state, std::string_view id, bool enabled);
Result<void> set_default_ai_model(AppState& state, std::string_view id);

}  // namespace velstrand::services::provider
