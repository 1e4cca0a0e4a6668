// Plugins of the platform layer: each owns the page commands of its group
// ("plugin:<id>|<command>") and may set itself up when the application is
// built. Calls reach a plugin only after the access list admitted them.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "platform/acl.h"
#include "platform/ipc.h"

namespace velstrand::platform {

class Application;
class Window;
class WebView;

struct Invocation {
  std::string key;      // as the page sent it
  std::string group;    // plugin calls only
  std::string command;  // plugin calls: the part after "|"; else the key
  Json args;
  CallScopes scopes;
  Window& window;
  WebView& webview;
  Responder responder;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view id() const = 0;
  // Runs while the application is built; an error is fatal.
  virtual Result<void> initialize(Application&) { return Ok(); }
  // Answers the call and returns true, or returns false for a command the
  // plugin does not have.
  virtual bool handle(Application&, Invocation&) { return false; }
  // A script run at the start of every page of the program, or empty.
  virtual std::string init_script() const { return {}; }
  // Runs on the main thread once the event loop has ended, before the
  // process exits or restarts.
  virtual void on_exit(Application&) {}
};

// "invalid args `key` for command `cmd`: reason", the shell's text for a
// plugin argument that is missing or of the wrong type.
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason);

}  // namespace velstrand::platform
