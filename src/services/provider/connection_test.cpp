/*
 * Runs a connection check, either on settings handed in directly or on a stored model together
 * with its credentials. Both paths fill an LlmConfig and then choose between a real one-prompt
 * completion and a lighter request for the provider's model list. Failures travel back as the
 * error side of the Result.
 */
#include "services/provider/connection_test.h"

#include "core/text.h"
#include "services/provider/llm.h"
#include "services/provider/provider.h"

namespace velstrand::services::provider {

namespace {

// The reply is trimmed before the cut, so leading blanks do not use up the 60 characters. Its
// wording is not compared with anything.
Result<std::string> chat_test(const llm::LlmConfig& config) {
  VL_ASSIGN_OR_RETURN(std::string reply, llm::chat_complete(config, kTestPrompt, std::nullopt));
  return "连接成功：" + text::truncate_chars(text::trim(reply), 60);
}

}  // namespace

Result<std::string> test_provider_config(const std::string& protocol,
                                         const std::optional<std::string>& endpoint,
                                         const std::string& api_key,
                                         const std::optional<std::string>& model) {
  if (text::is_blank(api_key)) return AppError::invalid_input("请先填写 API Key 再测试");
  llm::LlmConfig config;
  config.protocol = protocol;
  config.endpoint = endpoint;
  config.api_key = api_key;
  config.model = model.value_or("");
  if (protocol == "anthropic") {
    if (text::is_blank(config.model)) {
      return AppError::invalid_input("Anthropic 无 /models 探测端点，请指定一个测试模型 id 再测");
    }
    return chat_test(config);
  }
  return llm::probe_models_endpoint(config);
}

Result<std::string> test_model_connection(AppState& state, std::string_view model_id) {
  VL_ASSIGN_OR_RETURN(auto model, query_ai_model(state, model_id));
  if (!model) return AppError::not_found("模型不存在: " + std::string(model_id));
  VL_ASSIGN_OR_RETURN(llm::LlmConfig config, load_model_credentials(state, *model));
  // The kind is tested before the protocol, so an anthropic chat model still gets a real
  // completion. Other anthropic kinds end in the fixed text below, without a request.
  if (model->kind == "chat" || model->kind == "reasoning") return chat_test(config);
  if (config.protocol == "anthropic") {
    return std::string("Anthropic 协议无 /models 探测端点；请用对话类模型验证连通性");
  }
  return llm::probe_models_endpoint(config);
}

}  // namespace velstrand::services::provider
