#include "platform/plugins.h"

#include "platform/app.h"
#include "platform/log_file.h"

namespace velstrand::platform {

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
    var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velstrand;
    if (h) h.postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: a.href } }));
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
    if (inv.command != "open_url") return false;
    const Json* url = text_arg(inv, "url");
    if (!url) {
      inv.responder.reject(invalid_args_text("open_url", "url", "expected a string"));
      return true;
    }
    std::optional<std::string_view> with;
    if (const Json* w = text_arg(inv, "with")) with = w->get_ref<const std::string&>();
    const std::string& u = url->get_ref<const std::string&>();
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
};

class StorePlugin final : public Plugin {
 public:
  std::string_view id() const override { return "store"; }
};

class LogPlugin final : public Plugin {
 public:
  explicit LogPlugin(std::filesystem::path path) : file_(std::move(path)) {}
  std::string_view id() const override { return "log"; }
  Result<void> initialize(Application&) override {
    VL_TRY(file_.open());
    install_log_sink(file_);
    return Ok();
  }

 private:
  LogFile file_;
};

class ProcessPlugin final : public Plugin {
 public:
  explicit ProcessPlugin(std::function<void(Application&)> restart)
      : restart_(std::move(restart)) {}
  std::string_view id() const override { return "process"; }
  bool handle(Application& app, Invocation& inv) override {
    if (inv.command == "restart") {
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
std::unique_ptr<Plugin> make_store_plugin() { return std::make_unique<StorePlugin>(); }
std::unique_ptr<Plugin> make_log_plugin(std::filesystem::path log_file) {
  return std::make_unique<LogPlugin>(std::move(log_file));
}
std::unique_ptr<Plugin> make_process_plugin(std::function<void(Application&)> restart) {
  return std::make_unique<ProcessPlugin>(std::move(restart));
}

}  // namespace velstrand::platform
