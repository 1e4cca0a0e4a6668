/*
 * Holds the opener, log and process plugins, the opener's page script, and the functions that make
 * them. Each handle picks its command by name, checks the arguments, and answers through the
 * call's responder. It returns true once the command is its own, even when the answer is a
 * rejection, and false only for a name it does not know. Most answers are given before handle
 * returns; revealing files answers from a callback, and restart and exit answer before they ask
 * the application to end.
 */
#include "platform/plugins.h"

#include <sys/stat.h>

#include "platform/app.h"
#include "platform/log_file.h"

namespace velstrand::platform {

// Listens on window in the bubbling phase, so a page handler that called preventDefault has had
// its turn. composedPath finds the link also when the click hit an element inside it. The scheme
// is compared before preventDefault, which leaves links of other schemes to the web view. The
// reply of the fetch is not read, so a refused address shows nothing on the page.
const char* const kOpenerPageScript = R"JS(
(function () {
  var schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement) { a = path[i]; break; }
    }
    if (!a || !a.href) return;
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(a.href); } catch (err) { return; }
    if (schemes.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    fetch('/ipc', {
      method: 'POST',
      body: JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: a.href } }),
    }).catch(function () {});
  });
})();
)JS";

namespace {

const Json* text_arg(const Invocation& inv, const char* key) {
  auto it = inv.args.find(key);
  return it != inv.args.end() && it->is_string() ? &*it : nullptr;
}

class OpenerPlugin final : public Plugin {
 public:
  std::string_view id() const override { return "opener"; }
  std::string init_script() const override { return kOpenerPageScript; }

  bool handle(Application&, Invocation& inv) override {
    if (inv.command == "reveal_item_in_dir") {
      reveal(inv);
      return true;
    }
    if (inv.command != "open_url") return false;
    const Json* url = text_arg(inv, "url");
    if (!url) {
      inv.responder.reject(invalid_args_text("open_url", "url", "expected a string"));
      return true;
    }
    std::optional<std::string_view> with;
    if (const Json* w = text_arg(inv, "with")) with = w->get_ref<const std::string&>();
    const std::string& u = url->get_ref<const std::string&>();
    // The scope check yields a text when it refuses; it has to come before the launch, which does
    // no scope check in this method.
    if (auto refused = check_open_url(inv.scopes, u, with)) {
      inv.responder.reject(*refused);
      return true;
    }
    if (auto failed = launch_default_handler(u)) {
      inv.responder.reject(*failed);
    } else {
      inv.responder.resolve(nullptr);
    }
    return true;
  }

 private:
  // {path} or {paths: [...]}: absolute paths of things that exist.
  static void reveal(Invocation& inv) {
    std::vector<std::string> paths;
    // "paths" wins when both are given; a null "paths" counts as absent and lets "path" be read.
    if (auto list = inv.args.find("paths"); list != inv.args.end() && !list->is_null()) {
      // The range below is chosen once, before the first pass, so anything but a non-empty array
      // is replaced by an empty one and not walked. Clearing the flag inside the loop marks the
      // list as bad without changing the range.
      bool texts = list->is_array() && !list->empty();
      for (const Json& p : texts ? *list : Json::array()) {
        if (!p.is_string())
          texts = false;
        else
          paths.push_back(p.get<std::string>());
      }
      // One element that is not a string refuses the whole list: ["/a", 1] reveals nothing.
      if (!texts) {
        inv.responder.reject(invalid_args_text("reveal_item_in_dir", "paths",
                                               "expected a non-empty list of strings"));
        return;
      }
    } else if (const Json* p = text_arg(inv, "path")) {
      paths.push_back(p->get<std::string>());
    } else {
      inv.responder.reject(invalid_args_text("reveal_item_in_dir", "path", "expected a string"));
      return;
    }
    // All paths are tested before the file manager is asked, so a call either goes out whole or is
    // rejected at the first bad path.
    for (const auto& p : paths) {
      struct stat st {};
      // stat reads only up to the first NUL, so a path with one inside would be tested under a
      // shorter name; the NUL test must come before it.
      if (p.empty() || p.front() != '/' || p.find('\0') != std::string::npos ||
          ::stat(p.c_str(), &st) != 0) {
        inv.responder.reject("path does not exist: " + p);
        return;
      }
    }
    // The callback keeps its own copy of the responder and does not refer to inv, which need not
    // outlive this call.
    reveal_in_file_manager(std::move(paths), [responder = inv.responder](auto failed) {
      if (failed)
        responder.reject(*failed);
      else
        responder.resolve(nullptr);
    });
  }
};

class LogPlugin final : public Plugin {
 public:
  explicit LogPlugin(std::filesystem::path path) : file_(std::move(path)) {}
  std::string_view id() const override { return "log"; }
  Result<void> initialize(Application&) override {
    // The file is opened before the sink is installed, so that the log does not start on a file
    // that is not open.
    VL_TRY(file_.open());
    install_log_sink(file_);
    return Ok();
  }

  // A page's record: warn and error go to the process log with the target
  // "webview" (or "webview:<location>"); lower levels are dropped.
  bool handle(Application&, Invocation& inv) override {
    if (inv.command != "log") return false;
    auto level = inv.args.find("level");
    // The order counts: presence, then type, then range, since reading the number is valid only
    // once it is known to be an integer.
    if (level == inv.args.end() || !level->is_number_integer() || level->get<std::int64_t>() < 1 ||
        level->get<std::int64_t>() > 5) {
      inv.responder.reject(invalid_args_text(
          "log", "level", "expected 1 (trace), 2 (debug), 3 (info), 4 (warn) or 5 (error)"));
      return true;
    }
    const Json* message = text_arg(inv, "message");
    if (!message) {
      inv.responder.reject(invalid_args_text("log", "message", "expected a string"));
      return true;
    }
    // A location "main.js:3" makes the target "webview:main.js:3"; a null location is the same as
    // none.
    std::string target = "webview";
    if (auto loc = inv.args.find("location"); loc != inv.args.end() && !loc->is_null()) {
      if (!loc->is_string()) {
        inv.responder.reject(invalid_args_text("log", "location", "expected a string"));
        return true;
      }
      target += ":" + loc->get<std::string>();
    }
    const auto n = level->get<std::int64_t>();
    // Levels 1 to 3 have passed the same checks and are resolved below like the others, so the
    // page cannot tell that nothing was written.
    if (n >= 4) {
      log::write(n == 5 ? log::Level::Error : log::Level::Warn, target,
                 message->get_ref<const std::string&>());
    }
    inv.responder.resolve(nullptr);
    return true;
  }

 private:
  LogFile file_;
};

// Ends or restarts the application at a page's request. A restart function given at construction
// takes the place of the application's own restart.
class ProcessPlugin final : public Plugin {
 public:
  explicit ProcessPlugin(std::function<void(Application&)> restart)
      : restart_(std::move(restart)) {}
  std::string_view id() const override { return "process"; }
  bool handle(Application& app, Invocation& inv) override {
    if (inv.command == "restart") {
      // Answered first, because after the request the application may no longer be there to
      // answer.
      inv.responder.resolve(nullptr);
      if (restart_) {
        restart_(app);
      } else {
        app.request_restart();
      }
      return true;
    }
    if (inv.command == "exit") {
      auto code = inv.args.find("code");
      // Exit code 0 stands when "code" is missing or null. A number with a fraction part in the
      // text, even 1.0, is not an integer and is rejected.
      int c = 0;
      if (code != inv.args.end() && !code->is_null()) {
        if (!code->is_number_integer()) {
          inv.responder.reject(invalid_args_text("exit", "code", "expected an integer"));
          return true;
        }
        c = code->get<int>();
      }
      inv.responder.resolve(nullptr);
      app.request_exit(c);
      return true;
    }
    return false;
  }

 private:
  std::function<void(Application&)> restart_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }
std::unique_ptr<Plugin> make_log_plugin(std::filesystem::path log_file) {
  return std::make_unique<LogPlugin>(std::move(log_file));
}
std::unique_ptr<Plugin> make_process_plugin(std::function<void(Application&)> restart) {
  return std::make_unique<ProcessPlugin>(std::move(restart));
}

}  // namespace velstrand::platform
