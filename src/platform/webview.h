// The webview inside a window: serves the embedded pages from the program's
// own URI scheme, carries the command channel, and keeps the page on that
// origin (other origins, new windows and foreign frames are refused).
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/acl.h"
#include "platform/asset_store.h"
#include "platform/window.h"

namespace velstrand::platform {

inline constexpr const char* kPageScheme = "velstrand";
inline constexpr const char* kPageOrigin = "velstrand://localhost";
// The pages post each command call, as JSON text, to this path of their own
// origin and read the answer's JSON text from the response.
inline constexpr const char* kCommandPath = "/ipc";

// True for URLs of the program's own pages ("velstrand://localhost/...").
bool is_own_page_url(std::string_view url);

struct WebViewConfig {
  std::string label;
  std::string start_path = "index.html";  // relative to the page origin
  bool automation = false;                // started by a WebDriver session
  bool developer_tools = false;
};

// One posted message: its text and the origin of the page that posted it.
struct WebMessage {
  std::string text;
  Origin origin;
};

class WebView {
 public:
  // `reply` takes the envelope text; call it on the main thread, once.
  using MessageHandler =
      std::function<void(WebMessage message, std::function<void(std::string)> reply)>;

  virtual ~WebView() = default;
  virtual const std::string& label() const = 0;
  virtual Window& window() = 0;
  virtual std::string url() const = 0;
  // Runs a script in the page's main frame; no result.
  virtual void evaluate_script(const std::string& script) = 0;
  // Called (on the main thread) whenever a new page has been committed.
  virtual void on_page_committed(std::function<void()> fn) = 0;
};

// How often a page whose web process ended is loaded again: at most
// kMaxReloads within any kWindow. Past that the window shows a message
// instead, so a page that crashes at once cannot keep the machine busy.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxReloads = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // True, and counted, when one more reload is allowed at `now`.
  bool take(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
    if (static_cast<int>(recent_.size()) >= kMaxReloads) return false;
    recent_.push_back(now);
    return true;
  }

 private:
  std::deque<Clock::time_point> recent_;
};

// Whether GL runs on a GPU here: a DRM render node (under `dev_dri`, its
// kernel driver read from `sys_drm`) that the process may open and whose
// driver is not a software one, and no software renderer forced through
// Mesa's environment (read with `env`).
bool gpu_rendering_available(const std::filesystem::path& sys_drm,
                             const std::filesystem::path& dev_dri,
                             const std::function<const char*(const char*)>& env);

// The log file that the message after too many web process crashes names.
void set_crash_notice_log_file(std::filesystem::path path);

// Process-wide set-up of the web engine: registers the page scheme (secure,
// CORS-enabled) served from `assets`, and allows automation only when asked.
// Call once on the main thread before the first webview.
void init_web_engine(const AssetStore& assets, bool automation);

std::unique_ptr<WebView> create_webview(Window& window, const WebViewConfig& config,
                                        WebView::MessageHandler on_message,
                                        std::string init_script);

}  // namespace velstrand::platform
