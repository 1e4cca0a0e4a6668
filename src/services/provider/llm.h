// The model provider client: one request to a provider's web API over
// libcurl, in the Anthropic Messages protocol ("anthropic") or the
// OpenAI-compatible chat-completions protocol (every other protocol value),
// plus the "/models" probe of the connection tests.
//
// Calls block the calling thread (a worker of the asynchronous commands) for
// up to the 60-second total time-out; they take no lock and share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace velstrand::services::llm {

struct LlmConfig {
  std::string protocol;  // "anthropic" (exact) or anything else for chat completions
  std::optional<std::string> endpoint;
  std::string api_key;
  std::string model;
  std::optional<double> temperature;  // chat completions only
  std::optional<uint32_t> max_tokens;
};

inline constexpr const char* kAnthropicBaseUrl = "https://api.anthropic.com";
inline constexpr const char* kOpenAiBaseUrl = "https://api.openai.com/v1";
inline constexpr const char* kAnthropicVersion = "2023-06-01";
inline constexpr uint32_t kAnthropicDefaultMaxTokens = 8192;
inline constexpr long kRequestTimeoutMs = 60'000;
// A broken endpoint must not be able to fill the memory.
inline constexpr size_t kMaxReplyBytes = 8 * 1024 * 1024;
inline constexpr const char* kModelsProbeOk = "连接成功（/models 可访问）";

// One libcurl handle with TLS verification on, no redirects followed and the
// total time-out set. Built per call, never pooled.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();
  void* handle() const { return handle_; }

 private:
  friend Result<HttpClient> build_llm_http_client();
  explicit HttpClient(void* handle) : handle_(handle) {}
  void* handle_;
};

// Custom "HTTP 客户端初始化失败: ..." when libcurl cannot make a handle.
Result<HttpClient> build_llm_http_client();

// The trimmed endpoint, or the protocol's default, without trailing "/".
std::string provider_base_url(const LlmConfig& config);

// The compact JSON body of a chat request (members in name order).
std::string chat_request_body(const LlmConfig& config, std::string_view user_prompt,
                              const std::optional<std::string>& system_prompt);

// The reply text exactly as the provider returned it.
Result<std::string> chat_complete(const LlmConfig& config, std::string_view user_prompt,
                                  const std::optional<std::string>& system_prompt);

// kModelsProbeOk when GET {base}/models answers 2xx.
Result<std::string> probe_models_endpoint(const LlmConfig& config);

}  // namespace velstrand::services::llm
