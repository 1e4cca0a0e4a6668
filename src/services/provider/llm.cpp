/*
 * Sends requests to LLM providers through libcurl: a blocking chat completion, or a probe of the
 * model list. Both build a fresh client, form the URL from the configured or default base, check
 * the key as header text and pass the rest to perform, which vets the URL, runs the transfer and
 * returns an Outcome. They then turn curl's code and the HTTP status into a result or an error.
 * The protocol string decides the default base and the shape of a chat exchange; anything but
 * "anthropic" gets the OpenAI style.
 */
#include "services/provider/llm.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <initializer_list>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/text.h"

namespace velstrand::services::llm {

namespace {

// Global setup must not race with itself on older libcurl builds, so concurrent first callers wait
// here until one run has finished.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* curl_of(const HttpClient& c) { return static_cast<CURL*>(c.handle()); }

AppError send_failure(std::string_view reason) {
  return AppError::custom("请求失败: " + std::string(reason));
}

bool is_loopback_host(std::string_view host) {
  std::string h(host);
  if (strcasecmp(h.c_str(), "localhost") == 0) return true;
  // The URL API hands out IPv6 hosts in brackets, which inet_pton rejects, so [::1] is cut to ::1
  // first.
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') {
    in6_addr a6{};
    return inet_pton(AF_INET6, h.substr(1, h.size() - 2).c_str(), &a6) == 1 &&
           IN6_IS_ADDR_LOOPBACK(&a6);
  }
  in_addr a4{};
  return inet_pton(AF_INET, h.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Copies the part so that curl's own allocation can be freed here. An absent part and a failed
// lookup both give an empty string.
std::string url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return {};
  std::string out(value);
  curl_free(value);
  return out;
}

// The parsed URL that the request will use, once it is clear that the key
// may go there: https anywhere, plain http only to this machine.
Result<UrlHandle> checked_url(const std::string& text, bool& plain_http) {
  UrlHandle url(curl_url(), curl_url_cleanup);
  if (!url) return send_failure("无法解析端点地址");
  // The flag lets schemes unknown to curl through the parser, so they reach the scheme check below
  // and get its message. Text without a scheme still fails here, because no default or guessed
  // scheme is requested.
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    return send_failure(std::string("端点地址无效（") + curl_url_strerror(rc) + "）");
  }
  // Scheme and host are read from the same handle that curl later uses, so the address checked and
  // the address contacted cannot differ through a second parse.
  std::string scheme = url_part(url.get(), CURLUPART_SCHEME);
  std::string host = url_part(url.get(), CURLUPART_HOST);
  if (strcasecmp(scheme.c_str(), "https") == 0) {
    plain_http = false;
    return url;
  }
  if (strcasecmp(scheme.c_str(), "http") != 0) {
    return send_failure("端点协议 " + scheme +
                        ":// 不受支持，API Key 只发往 https:// 端点（本机回环地址可用 http://）");
  }
  if (!is_loopback_host(host)) {
    return send_failure("拒绝通过明文 http:// 向非本机地址 " + host +
                        " 发送 API Key，请改用 https:// 端点");
  }
  plain_http = true;
  return url;
}

// A header value may not carry line breaks or other control characters.
bool valid_header_value(std::string_view v) {
  // The unsigned type matters: with a signed char, UTF-8 bytes from 0x80 up would be negative,
  // fall below 0x20 and be refused.
  for (unsigned char c : v) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// State shared between perform and on_body for one transfer. too_large lets perform tell a
// deliberate abort from other write errors.
struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  bool too_large = false;
  bool stop_on_success = false;  // the probe does not read a 2xx body
};

// Returning a number other than len makes curl abort with a write error; both early returns use
// this to end the transfer on purpose.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * count;
  // Headers arrive before the body, so the status is known by now. A probe answered with 200 stops
  // at its first chunk, while a 401 goes on collecting its body for the error text.
  if (t->stop_on_success) {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) return 0;
  }
  // Tested before appending, so the buffer never grows past the limit; a body of exactly
  // kMaxReplyBytes is still accepted.
  if (t->body.size() + len > kMaxReplyBytes) {
    t->too_large = true;
    return 0;
  }
  t->body.append(data, len);
  return len;
}

// rc and status are independent: a reply that breaks off after its headers has a failing rc beside
// a status such as 200, so callers must look at both.
struct Outcome {
  CURLcode rc = CURLE_OK;
  long status = 0;  // 0 when no response arrived
  std::string error;
  std::string body;  // valid UTF-8
};

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Sends one request. Errors returned here happen before anything is sent;
// transfer failures are reported in the outcome.
Result<Outcome> perform(const HttpClient& client, const std::string& url_text,
                        const std::vector<std::string>& headers, const std::string* body,
                        bool stop_on_success) {
  CURL* curl = curl_of(client);
  bool plain_http = false;
  VL_ASSIGN_OR_RETURN(UrlHandle url, checked_url(url_text, plain_http));

  HeaderList list(nullptr, curl_slist_free_all);
  for (const auto& h : headers) {
    // Append returns the head of the list, which stays the same node once the list has an entry.
    // Ownership is therefore released before reset, which would otherwise free the list just
    // extended. On failure the old list is still owned and gets freed on return.
    curl_slist* next = curl_slist_append(list.get(), h.c_str());
    if (!next) return send_failure("无法构造请求头");
    list.release();
    list.reset(next);
  }

  char error_buffer[CURL_ERROR_SIZE] = {0};
  Transfer transfer;
  transfer.curl = curl;
  transfer.stop_on_success = stop_on_success;

  curl_easy_setopt(curl, CURLOPT_CURLU, url.get());
  // A loopback URL must not be routed through a proxy in clear text.
  if (plain_http) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  if (body) {
    // curl does not copy this text, so the body must outlive curl_easy_perform. Setting it also
    // turns the request into a POST, and the explicit size spares curl from measuring it with
    // strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  Outcome out;
  out.rc = curl_easy_perform(curl);
  // Read even after a failed transfer, since callers use 0 to recognise that no response came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  // The handle keeps pointers to the URL, headers and buffer: drop them.
  curl_easy_setopt(curl, CURLOPT_CURLU, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  if (out.rc != CURLE_OK) {
    // curl knows an oversized body only as a write error, so the flag is consulted first to report
    // the real cause.
    if (transfer.too_large) {
      out.error = "响应超过 " + std::to_string(kMaxReplyBytes / (1024 * 1024)) + " MiB 上限";
    } else {
      out.error = error_buffer[0] ? error_buffer : curl_easy_strerror(out.rc);
    }
  }
  out.body = text::lossy_utf8(transfer.body);
  return out;
}

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
std::string reader_error_text(const Json::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

// The string at the end of `path` (member names and array indexes).
const std::string* follow(const Json& reply,
                          std::initializer_list<std::variant<const char*, size_t>> path) {
  // Neither throws nor inserts: a wrong type, a missing name or a short array gives nullptr, as
  // does a last value that is not a string, such as null. With the path content, 0, text it steps
  // into the object, the array's first element and that element's text. The returned pointer
  // belongs to reply and must not outlive it.
  const Json* at = &reply;
  for (const auto& step : path) {
    if (const auto* name = std::get_if<const char*>(&step)) {
      if (!at->is_object()) return nullptr;
      auto it = at->find(*name);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else {
      size_t index = std::get<size_t>(step);
      if (!at->is_array() || at->size() <= index) return nullptr;
      at = &(*at)[index];
    }
  }
  return at->is_string() ? &at->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// The source is left with a null handle, so only one destructor cleans up.
HttpClient::HttpClient(HttpClient&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

HttpClient& HttpClient::operator=(HttpClient&& other) noexcept {
  // Without this test a self-move would clean up the handle and then store the dangling pointer
  // again.
  if (this != &other) {
    if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

HttpClient::~HttpClient() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

Result<HttpClient> build_llm_http_client() {
  init_curl_once();
  CURL* curl = curl_easy_init();
  if (!curl) return AppError::custom("HTTP 客户端初始化失败: curl_easy_init failed");
  // From here the client owns the handle, so the error return further down releases it too.
  HttpClient client(curl);
  CURLcode rc = CURLE_OK;
  // Keeps the first failure and skips the options after it, so one check at the end covers them
  // all. Values go into a variadic function, where curl expects numbers as long, hence 1L rather
  // than 1.
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(curl, option, value);
  };
  set(CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
  set(CURLOPT_NOSIGNAL, 1L);
  // A key must never be forwarded to another origin.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  if (rc != CURLE_OK) {
    return AppError::custom(std::string("HTTP 客户端初始化失败: ") + curl_easy_strerror(rc));
  }
  return client;
}

// A missing or blank endpoint falls back to the protocol's default. Trailing slashes are dropped
// because callers append paths that begin with one: a base ending in /v1/ becomes /v1 and then
// /v1/models, without a double slash.
std::string provider_base_url(const LlmConfig& config) {
  std::string base;
  std::string_view endpoint = config.endpoint ? text::trim(*config.endpoint) : std::string_view();
  if (!endpoint.empty()) {
    base = std::string(endpoint);
  } else {
    base = config.protocol == "anthropic" ? kAnthropicBaseUrl : kOpenAiBaseUrl;
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Anthropic takes the system prompt as a top-level field and requires max_tokens, hence the
// default; the other style puts the system prompt first among the messages and omits an unset
// limit.
std::string chat_request_body(const LlmConfig& config, std::string_view user_prompt,
                              const std::optional<std::string>& system_prompt) {
  auto message = [](std::string_view role, std::string_view content) {
    return Json{{"content", content}, {"role", role}};
  };
  Json body = Json::object();
  if (config.protocol == "anthropic") {
    body["max_tokens"] = config.max_tokens.value_or(kAnthropicDefaultMaxTokens);
    body["messages"] = Json::array({message("user", user_prompt)});
    body["model"] = config.model;
    if (system_prompt) body["system"] = *system_prompt;
  } else {
    if (config.max_tokens) body["max_tokens"] = *config.max_tokens;
    Json messages = Json::array();
    if (system_prompt) messages.push_back(message("system", *system_prompt));
    messages.push_back(message("user", user_prompt));
    body["messages"] = std::move(messages);
    body["model"] = config.model;
    if (config.temperature) body["temperature"] = *config.temperature;
  }
  // The replace handler substitutes invalid UTF-8 in a prompt; the default one would throw, and
  // chat_complete does not catch that around this call.
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::string> chat_complete(const LlmConfig& config, std::string_view user_prompt,
                                  const std::optional<std::string>& system_prompt) {
  VL_ASSIGN_OR_RETURN(HttpClient client, build_llm_http_client());
  bool anthropic = config.protocol == "anthropic";
  // The anthropic path brings its own /v1, so its base must leave that out. Other bases must
  // already contain any version segment the server expects.
  std::string url = provider_base_url(config) + (anthropic ? "/v1/messages" : "/chat/completions");
  if (!valid_header_value(config.api_key)) {
    return send_failure("API Key 含有不能放入请求头的字符");
  }
  std::vector<std::string> headers;
  if (anthropic) {
    headers.push_back("x-api-key: " + config.api_key);
    headers.push_back(std::string("anthropic-version: ") + kAnthropicVersion);
  } else {
    headers.push_back("Authorization: Bearer " + config.api_key);
  }
  headers.push_back("Content-Type: application/json");
  headers.push_back("Expect:");  // no 100-continue round trip for long prompts
  std::string body = chat_request_body(config, user_prompt, system_prompt);

  VL_ASSIGN_OR_RETURN(Outcome reply, perform(client, url, headers, &body, false));
  // Status 0 means no response arrived, so sending is blamed. With a status the reply began and
  // broke off, which counts as a read failure even when that status was an HTTP error.
  if (reply.rc != CURLE_OK) {
    if (reply.status == 0) return send_failure(reply.error);
    return AppError::custom("读取响应失败: " + reply.error);
  }
  // Redirects are not followed, so a 302 ends here too.
  if (reply.status < 200 || reply.status > 299) {
    return AppError::custom("模型返回 " + std::to_string(reply.status) + "：" +
                            text::truncate_chars(reply.body, 300));
  }
  Json parsed;
  try {
    parsed = Json::parse(reply.body);
  } catch (const Json::exception& e) {
    return AppError::json(reader_error_text(e));
  }
  // Only the first content block or choice is read. The indexes are typed size_t so that the
  // variant holds them as array positions. The pointer refers into parsed, so the text is copied
  // on return.
  const std::string* content = anthropic
                                   ? follow(parsed, {"content", size_t{0}, "text"})
                                   : follow(parsed, {"choices", size_t{0}, "message", "content"});
  if (!content) {
    return AppError::custom("响应缺少 content：" + text::truncate_chars(reply.body, 200));
  }
  return *content;
}

// Sends a Bearer header whatever the protocol; both connection tests keep anthropic configurations
// away from it.
Result<std::string> probe_models_endpoint(const LlmConfig& config) {
  VL_ASSIGN_OR_RETURN(HttpClient client, build_llm_http_client());
  std::string url = provider_base_url(config) + "/models";
  if (!valid_header_value(config.api_key)) {
    return send_failure("API Key 含有不能放入请求头的字符");
  }
  std::vector<std::string> headers = {"Authorization: Bearer " + config.api_key};

  VL_ASSIGN_OR_RETURN(Outcome reply, perform(client, url, headers, nullptr, true));
  // Status is judged before rc, because on_body deliberately aborts a 2xx body: a good 200 reply
  // with content arrives with a write error in rc.
  if (reply.status >= 200 && reply.status <= 299) return std::string(kModelsProbeOk);
  if (reply.status == 0) return send_failure(reply.error);
  // A body that could not be read counts as empty.
  std::string body = reply.rc == CURLE_OK ? reply.body : std::string();
  return AppError::custom("连接失败 " + std::to_string(reply.status) + "：" +
                          text::truncate_chars(body, 200));
}

}  // namespace velstrand::services::llm
