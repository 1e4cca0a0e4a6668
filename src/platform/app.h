// The application: builder, event loop, windows, tray, page channel and
// plugins. The program registers its plugins, set-up hook, command handler
// and window-event listeners on a Builder, builds the Application from the
// AppContext and runs it; run() never returns.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/context.h"
#include "platform/plugin.h"
#include "platform/tray.h"
#include "platform/webview.h"
#include "platform/window.h"

namespace velstrand::platform {

// The page event sent after a window changed its size.
inline constexpr const char* kResizedEvent = "vl://resize";

enum class RunEvent { Ready, ExitRequested, Exit };

struct LaunchOptions {
  bool automation = false;  // started by WebKitWebDriver
};

class Application;

using SetupHook = std::function<Result<void>(Application&)>;
// The program's own commands; false for an unknown name.
using CommandHandler = std::function<bool(Application&, Invocation&)>;
using WindowEventListener = std::function<void(Application&, Window&, WindowEvent&)>;
using RunCallback = std::function<void(Application&, RunEvent)>;

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(CommandHandler handler);
  Builder& on_window_event(WindowEventListener listener);
  // Initialises the toolkit and every plugin in registration order; a
  // failure is returned (and is fatal to the caller).
  Result<std::unique_ptr<Application>> build(AppContext context, LaunchOptions options);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
  std::vector<WindowEventListener> window_listeners_;
};

class Application {
 public:
  ~Application();

  const AppContext& context() const { return context_; }
  Window* window(std::string_view label);

  // Builds the tray icon, which the application then owns.
  Result<void> create_tray(TrayConfig config);
  Tray* tray() { return tray_.get(); }

  // Ends the event loop; the process then exits with `code`.
  void request_exit(int code);
  // Ends the event loop and starts the program's executable anew.
  void request_restart();

  // Sends `payload` to every page listener of `event`.
  void emit(std::string_view event, const Json& payload);

  // Handles for the plugins' long-lived objects (an update found by a
  // check), closed by "plugin:resources|close".
  std::uint32_t add_resource(std::shared_ptr<void> resource);
  std::shared_ptr<void> resource(std::uint32_t rid) const;

  // Creates the windows, calls the set-up hook, then serves the loop until
  // an exit is requested; ends the process.
  [[noreturn]] void run(RunCallback callback);

 private:
  friend class Builder;
  Application() = default;

  void handle_message(WebView& webview, WebMessage message, std::function<void(std::string)> reply);
  bool handle_core(Invocation& inv);
  bool handle_window(Invocation& inv);
  bool query_window(Invocation& inv);
  bool handle_app(Invocation& inv);
  bool handle_path(Invocation& inv);
  bool handle_webview(Invocation& inv);
  bool handle_event(Invocation& inv);

  struct Listener {
    std::uint32_t id;
    std::string event;
    std::string webview;
    std::int64_t channel;
  };

  AppContext context_;
  LaunchOptions options_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  CommandHandler handler_;
  std::vector<WindowEventListener> window_listeners_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<std::unique_ptr<WebView>> webviews_;
  std::unique_ptr<Tray> tray_;
  std::vector<Listener> listeners_;
  std::uint32_t next_listener_ = 1;
  std::map<std::uint32_t, std::shared_ptr<void>> resources_;
  std::uint32_t next_resource_ = 1;
  int exit_code_ = 0;
  bool restart_ = false;
  bool set_up_ = false;
};

// Writes `report` to standard error and ends the process abnormally, with
// no clean-up.
[[noreturn]] void fatal(std::string_view report);

}  // namespace velstrand::platform
