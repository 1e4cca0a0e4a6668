// A stand-in model provider on 127.0.0.1 that speaks both protocols:
//   POST {prefix}/v1/messages      needs x-api-key and anthropic-version "2023-06-01"
//   POST {prefix}/chat/completions needs Authorization "Bearer <key>"
//   GET  {prefix}/models           needs Authorization "Bearer <key>"
// Every request is recorded (method, path, headers, body) so tests can
// compare bodies byte for byte. A request with wrong credentials gets 401.
//
// Chat replies are chosen by the request's "model":
//   "listing"      a fenced JSON listing (kFencedListing)
//   "unauthorized" 401 with a 1,000-character body
//   "empty"        a 200 reply whose content array is empty
//   "not-json"     a 200 reply that is not JSON
//   "slow"         the fenced listing after kSlowDelayMs
//   anything else  " pong \n"
// unless a test has set a reply for that model.
//
// No test framework here: the provider-stub tool builds this file too.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velstrand::testing {

inline constexpr const char* kStubApiKey = "sk-test-5f1c9e";
inline constexpr int kSlowDelayMs = 1500;

extern const char* const kFencedListing;

struct CannedReply {
  int status = 200;
  std::optional<std::string> text;  // wrapped in the protocol's reply shape
  std::string raw;                  // sent unchanged when there is no text
  int delay_ms = 0;
  std::string location;  // Location header, for redirects
};

// A 200 reply carrying `text` in the protocol's shape.
inline CannedReply reply_text(std::string text) {
  CannedReply r;
  r.text = std::move(text);
  return r;
}

// A reply whose body is sent as it is.
inline CannedReply reply_raw(int status, std::string body) {
  CannedReply r;
  r.status = status;
  r.raw = std::move(body);
  return r;
}

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

class ProviderServer {
 public:
  // With `tls`, serves HTTPS under a fresh self-signed certificate that no
  // client trusts.
  explicit ProviderServer(std::string api_key = kStubApiKey, bool tls = false, int port = 0);
  ~ProviderServer();
  ProviderServer(const ProviderServer&) = delete;
  ProviderServer& operator=(const ProviderServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT" (https with tls).
  std::string base_url() const;

  void set_chat_reply(const std::string& model, CannedReply reply);
  void set_models_reply(CannedReply reply);

  std::vector<RecordedRequest> requests() const;
  size_t request_count() const;

  // The reply bodies of the two protocols around one text.
  static std::string anthropic_reply(std::string_view text);
  static std::string chat_reply(std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velstrand::testing
