/*
 * Runs an HTTP or HTTPS server on a background thread and answers its three routes with canned
 * replies. A request on any route goes through Impl::handle, which records it, checks its
 * credentials, picks a reply and passes that to send for the delay and the body. The test thread
 * and the server's handlers share the replies, the recorded requests and the stopping flag under
 * one mutex. The constructor returns only when the accept loop is running, and the destructor
 * wakes delayed replies before it stops the server and joins the thread.
 */
#include "support/provider_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace velstrand::testing {

const char* const kFencedListing =
    "```json\n"
    "{\"title\": \"Insulated Steel Water Bottle 1L\", \"bullets\": [\"Keeps drinks cold 24h\", "
    "\"Leak-proof lid\", \"BPA-free steel\", \"Fits cup holders\", \"Easy to clean\"], "
    "\"searchTerms\": \"water bottle insulated flask\", \"description\": \"A sturdy bottle.\"}\n"
    "```";

namespace {

// Decides which credentials are checked and which JSON shape wraps a text. Models shares the
// Bearer check with Chat.
enum class Protocol { Anthropic, Chat, Models };

std::string lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Leaves text unset wherever raw is filled, since send prefers text over raw. The status stays 200
// except for "unauthorized".
CannedReply builtin_reply(Protocol protocol, const std::string& model) {
  CannedReply r;
  if (model == "listing" || model == "slow") {
    r.text = kFencedListing;
    if (model == "slow") r.delay_ms = kSlowDelayMs;
  } else if (model == "unauthorized") {
    r.status = 401;
    // 1,000 characters in all.
    std::string head = R"({"error":"invalid key","detail":")";
    // The head is 33 characters and the closing quote and brace are 2, so 965 fillers bring the
    // body to 1,000.
    r.raw = head + std::string(1000 - head.size() - 2, 'x') + "\"}";
  } else if (model == "empty") {
    r.raw = protocol == Protocol::Anthropic ? R"({"id":"m1","content":[]})"
                                            : R"({"id":"c1","choices":[]})";
  } else if (model == "not-json") {
    r.raw = "<html><body>502 Bad Gateway</body></html>";
  } else {
    r.text = " pong \n";
  }
  return r;
}

// Key and self-signed certificate for the HTTPS server, both freed by the destructor.
struct TlsIdentity {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  TlsIdentity() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour ahead, so a handshake made straight after creation
    // falls inside the window.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject makes the certificate self-signed. Signing comes last because the
    // signature covers the fields set above.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  ~TlsIdentity() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
};

}  // namespace

struct ProviderServer::Impl {
  std::string api_key;
  bool tls = false;
  // Declared before server, so it is destroyed after it.
  std::unique_ptr<TlsIdentity> identity;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;

  // Guards the members below. Those above are set by the constructor before the thread starts, so
  // handlers read them without locking.
  mutable std::mutex mutex;
  std::condition_variable stopping_cv;
  bool stopping = false;
  std::map<std::string, CannedReply> chat_replies;
  std::optional<CannedReply> models_reply;
  std::vector<RecordedRequest> recorded;

  void record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    // Repeated headers, or names that differ only in case, collapse into one entry that keeps the
    // last value seen.
    for (const auto& [name, value] : req.headers) r.headers[lower(name)] = value;
    r.body = req.body;
    std::lock_guard lock(mutex);
    recorded.push_back(std::move(r));
  }

  // Waits, but wakes up when the server shuts down.
  void delay(int ms) {
    if (ms <= 0) return;
    std::unique_lock lock(mutex);
    // The wait releases the mutex, so other requests go on meanwhile. The predicate also ends the
    // wait at once if shutdown has already begun.
    stopping_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  // A missing header reads as an empty string, so it fails the version or Bearer comparison.
  bool authorised(Protocol protocol, const httplib::Request& req) const {
    if (protocol == Protocol::Anthropic) {
      return req.get_header_value("x-api-key") == api_key &&
             req.get_header_value("anthropic-version") == "2023-06-01";
    }
    return req.get_header_value("Authorization") == "Bearer " + api_key;
  }

  void send(Protocol protocol, const CannedReply& reply, httplib::Response& res) {
    delay(reply.delay_ms);
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    std::string body = reply.raw;
    // A text that is set but empty still wins over raw, because the test is on the optional and
    // not on its content.
    if (reply.text) {
      body =
          protocol == Protocol::Anthropic ? anthropic_reply(*reply.text) : chat_reply(*reply.text);
    }
    // The type is JSON even for a body that is not, such as the "not-json" reply, so a client has
    // to find out by parsing.
    res.set_content(body, "application/json");
  }

  void handle(Protocol protocol, const httplib::Request& req, httplib::Response& res) {
    // Recording comes first, so requests refused with 401 or 400 are counted too.
    record(req);
    if (!authorised(protocol, req)) {
      res.status = 401;
      res.set_content(R"({"error":"missing or wrong credentials"})", "application/json");
      return;
    }
    if (protocol == Protocol::Models) {
      CannedReply reply;
      reply.raw = R"({"object":"list","data":[]})";
      {
        // The reply is copied and the lock dropped before send, whose delay locks the same
        // non-recursive mutex and would deadlock otherwise.
        std::lock_guard lock(mutex);
        if (models_reply) reply = *models_reply;
      }
      send(protocol, reply, res);
      return;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which the next check
    // turns into a 400.
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("model") ||
        !body["model"].is_string()) {
      res.status = 400;
      res.set_content(R"({"error":"request body is not a chat request"})", "application/json");
      return;
    }
    std::string model = body["model"].get<std::string>();
    CannedReply reply = builtin_reply(protocol, model);
    {
      std::lock_guard lock(mutex);
      // A reply set by a test replaces the built-in one whole, delay included: one set for "slow"
      // waits only if it has its own delay_ms.
      if (auto it = chat_replies.find(model); it != chat_replies.end()) reply = it->second;
    }
    send(protocol, reply, res);
  }
};

ProviderServer::ProviderServer(std::string api_key, bool tls, int port)
    : impl_(std::make_unique<Impl>()) {
  impl_->api_key = std::move(api_key);
  impl_->tls = tls;
  if (tls) {
    impl_->identity = std::make_unique<TlsIdentity>();
    impl_->server =
        std::make_unique<httplib::SSLServer>(impl_->identity->cert, impl_->identity->key);
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  // The handlers capture the Impl pointer, which stays valid because the destructor joins the
  // thread before impl_ is released.
  Impl* impl = impl_.get();
  // The leading group accepts any path prefix, including none.
  impl->server->Post(R"((.*)/v1/messages)",
                     [impl](const httplib::Request& req, httplib::Response& res) {
                       impl->handle(Protocol::Anthropic, req, res);
                     });
  impl->server->Post(R"((.*)/chat/completions)",
                     [impl](const httplib::Request& req, httplib::Response& res) {
                       impl->handle(Protocol::Chat, req, res);
                     });
  impl->server->Get(R"((.*)/models)", [impl](const httplib::Request& req, httplib::Response& res) {
    impl->handle(Protocol::Models, req, res);
  });
  if (port == 0) {
    impl->port = impl->server->bind_to_any_port("127.0.0.1");
  } else {
    // A failed bind becomes -1 so that one check below covers both ways of binding.
    impl->port = impl->server->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (impl->port <= 0) throw std::runtime_error("provider stand-in: cannot bind 127.0.0.1");
  impl->thread = std::thread([impl] { impl->server->listen_after_bind(); });
  // stop() is a no-op until the accept loop runs.
  while (!impl->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ProviderServer::~ProviderServer() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the mutex so that a delay cannot check the flag, miss the notification and then
    // sleep for its full time.
    impl_->stopping = true;
  }
  // Without this wake-up, the join below could wait out a pending reply, up to 1,500 ms for
  // "slow".
  impl_->stopping_cv.notify_all();
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int ProviderServer::port() const { return impl_->port; }

std::string ProviderServer::base_url() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

// Affects requests that look up their reply from now on; one already being sent keeps its own
// copy.
void ProviderServer::set_chat_reply(const std::string& model, CannedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->chat_replies[model] = std::move(reply);
}

void ProviderServer::set_models_reply(CannedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->models_reply = std::move(reply);
}

// Returns a copy, so the caller can walk it while the server goes on recording.
std::vector<RecordedRequest> ProviderServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

size_t ProviderServer::request_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded.size();
}

std::string ProviderServer::anthropic_reply(std::string_view text) {
  // ordered_json keeps the keys in the order written here. The text must be valid UTF-8, or dump
  // throws.
  nlohmann::ordered_json j = {{"id", "msg_test"},
                              {"type", "message"},
                              {"role", "assistant"},
                              {"content", {{{"type", "text"}, {"text", text}}}},
                              {"stop_reason", "end_turn"}};
  return j.dump();
}

std::string ProviderServer::chat_reply(std::string_view text) {
  // The text ends up at choices[0].message.content, where the single choice is still wrapped in an
  // array.
  nlohmann::ordered_json j = {{"id", "chatcmpl-test"},
                              {"object", "chat.completion"},
                              {"choices",
                               {{{"index", 0},
                                 {"message", {{"role", "assistant"}, {"content", text}}},
                                 {"finish_reason", "stop"}}}}};
  return j.dump();
}

}  // namespace velstrand::testing
