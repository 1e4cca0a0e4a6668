/*
 * Runs the GTK application from start-up to process exit and answers the messages its pages send.
 * Builder collects plugins and hooks and moves them into an Application, whose run() creates
 * windows and webviews, calls the set-up hook and enters the GTK loop. Each page message goes
 * through handle_message(), which parses it, asks the access list, and routes it to the shell, a
 * plugin or the program's handler. Events travel the other way: pages register listeners, and
 * emit() or a resize runs a script in the webviews concerned. Listeners refer to webviews by
 * label, and a page's listeners are dropped when a new page is committed.
 */
#include "platform/app.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/log.h"

namespace velstrand::platform {

namespace {

constexpr const char* kTarget = "velstrand_lib";

// The plugin groups that the shell itself serves.
bool is_core_group(std::string_view g) {
  return g == "app" || g == "event" || g == "window" || g == "resources" || g == "webview" ||
         g == "path" || g == "image" || g == "menu" || g == "tray";
}

// For channel 7 and a null payload the script ends in "deliver(7,null)". The leading && makes it a
// no-op in a page where the object is not defined, and the replace handler turns invalid UTF-8
// into a substitute character where dump() would otherwise throw.
std::string deliver_script(std::int64_t channel, const Json& payload) {
  return "window.__VELSTRAND_IPC__&&window.__VELSTRAND_IPC__.deliver(" + std::to_string(channel) +
         "," + payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

void fatal(std::string_view report) {
  // Standard output goes first so that earlier output is not lost: abort() need not flush open
  // streams.
  std::fflush(stdout);
  std::string line(report);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

// ---- builder ----

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}
Builder& Builder::on_window_event(WindowEventListener listener) {
  window_listeners_.push_back(std::move(listener));
  return *this;
}

// Moves the plugins, hooks and listeners out of the Builder, so a Builder serves for one build.
Result<std::unique_ptr<Application>> Builder::build(AppContext context, LaunchOptions options) {
  // The program name becomes the X window class (matched by the .desktop
  // file) and names WebKit's own data folders.
  if (!context.package.crate_name.empty()) g_set_prgname(context.package.crate_name.c_str());
  // gtk_init_check() reports failure where gtk_init() would end the process, which lets the caller
  // report the error itself.
  if (!gtk_init_check(nullptr, nullptr)) return AppError::custom("cannot open the display");
  // The constructor is private and open to Builder as a friend, which std::make_unique is not.
  std::unique_ptr<Application> app(new Application());
  app->context_ = std::move(context);
  app->options_ = options;
  app->plugins_ = std::move(plugins_);
  app->setup_ = std::move(setup_);
  app->handler_ = std::move(handler_);
  app->window_listeners_ = std::move(window_listeners_);
  g_set_application_name(app->context_.config.product_name.c_str());
  // Plugins start only after the context, options and hooks are in place, since initialize()
  // receives the application. The first failure stops the loop and destroys the application with
  // all its plugins.
  for (auto& p : app->plugins_) {
    if (auto r = p->initialize(*app); !r.ok()) {
      return AppError::custom("plugin " + std::string(p->id()) + ": " + r.error().message());
    }
  }
  init_web_engine(app->context_.assets, options.automation);
  return app;
}

// ---- application ----

Application::~Application() = default;

// The pointer stays owned by windows_; an unknown label gives null.
Window* Application::window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

Result<void> Application::create_tray(TrayConfig config) {
  auto tray = platform::create_tray(std::move(config));
  // On failure the tray already held, if any, stays in place.
  if (!tray.ok()) return std::move(tray).error();
  tray_ = std::move(tray).value();
  return Ok();
}

void Application::request_exit(int code) {
  exit_code_ = code;
  // gtk_main_quit() needs a running loop. Before run() reaches gtk_main(), for instance in the
  // set-up hook, the level is 0 and the process ends right here, without on_exit() or the exit
  // events.
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  } else {
    log::error(kTarget, "failed to exit: the event loop is not running");
    std::fflush(nullptr);
    std::_Exit(code);
  }
}

void Application::request_restart() {
  restart_ = true;
  request_exit(0);
}

// Delivers once per matching listener, so a page that listens twice on two channels gets the
// payload on both.
void Application::emit(std::string_view event, const Json& payload) {
  for (const Listener& l : listeners_) {
    if (l.event != event) continue;
    for (auto& wv : webviews_)
      if (wv->label() == l.webview) wv->evaluate_script(deliver_script(l.channel, payload));
  }
}

// Ids count up from 1 and are not reused after a close, so a stale id does not reach a newer
// object until the counter wraps.
std::uint32_t Application::add_resource(std::shared_ptr<void> resource) {
  std::uint32_t rid = next_resource_++;
  resources_[rid] = std::move(resource);
  return rid;
}

// Null for an unknown or closed id. The shared pointer keeps the object alive for its holder even
// if the page closes the id meanwhile.
std::shared_ptr<void> Application::resource(std::uint32_t rid) const {
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

// The order matters: windows and webviews first, then the set-up hook, which may look them up,
// then the loop.
void Application::run(RunCallback callback) {
  std::string init_script;
  // Joined in registration order and given to every webview created below.
  for (auto& p : plugins_) init_script += p->init_script();

  for (const WindowConfig& wc : context_.config.windows) {
    auto window =
        create_window(wc, context_.default_window_icon ? &*context_.default_window_icon : nullptr);
    // Moving the unique_ptr into windows_ later does not move the Window, so this pointer stays
    // good for the callback.
    Window* w = window.get();
    w->on_event([this, w](WindowEvent& e) {
      // The program's listeners see the event before any page hears of it.
      for (auto& l : window_listeners_) l(*this, *w, e);
      if (e.kind == WindowEventKind::Resized) {
        // Unlike emit(), this reaches only the webviews inside the resized window.
        for (const Listener& l : listeners_) {
          for (auto& wv : webviews_)
            if (wv->label() == l.webview && &wv->window() == w && l.event == kResizedEvent)
              wv->evaluate_script(deliver_script(l.channel, nullptr));
        }
      }
    });
    WebViewConfig vc;
    vc.label = wc.label;
    vc.automation = options_.automation;
    // The message callback must be passed in before the WebView exists, so it holds a shared slot
    // that is filled once creation returns.
    auto slot = std::make_shared<WebView*>(nullptr);
    auto webview = create_webview(
        *w, vc,
        [this, slot](WebMessage m, std::function<void(std::string)> reply) {
          handle_message(**slot, std::move(m), std::move(reply));
        },
        init_script);
    *slot = webview.get();
    windows_.push_back(std::move(window));
    webviews_.push_back(std::move(webview));
  }
  for (std::size_t i = 0; i < webviews_.size(); ++i) {
    WebView* wv = webviews_[i].get();
    // The channels belong to the page that is being replaced. Without this, events would go on
    // being sent to channel numbers the new page never registered.
    wv->on_page_committed([this, label = wv->label()] {
      std::erase_if(listeners_, [&](const Listener& l) { return l.webview == label; });
    });
  }
  // windows_ was filled in configuration order, so the same index names the same window in both
  // lists.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (context_.config.windows[i].visible) windows_[i]->show();
  }

  if (setup_) {
    if (auto r = setup_(*this); !r.ok()) {
      fatal("error while setting up the application: setup hook failed: " + r.error().message());
    }
  }
  // From here on handle_message() passes the program's own commands to its handler; until then
  // they are answered as not found.
  set_up_ = true;

  if (callback) callback(*this, RunEvent::Ready);
  gtk_main();
  // Plugins finish before the callback hears of the exit, and both run before a restart is
  // attempted.
  for (auto& p : plugins_) p->on_exit(*this);
  if (callback) callback(*this, RunEvent::ExitRequested);
  if (callback) callback(*this, RunEvent::Exit);

  if (restart_) {
    char exe[4096];
    // readlink() adds no terminating zero, hence the byte held back for it. On failure no new
    // process starts and this one still exits.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = '\0';
      // The new process gets only the program path; command-line arguments of this run are not
      // passed on.
      char* argv[] = {exe, nullptr};
      GError* error = nullptr;
      if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                         &error)) {
        log::error(kTarget, std::string("failed to restart: ") + error->message);
        g_error_free(error);
      }
    }
  }
  // Worker tasks (a model request in flight) must not hold the exit up;
  // every log line is already flushed and SQLite's journal keeps the data.
  std::fflush(nullptr);
  // _Exit() skips destructors and atexit handlers and does not wait for threads, which is why the
  // streams are flushed by hand just before.
  std::_Exit(exit_code_);
}

// ---- the page channel ----

void Application::handle_message(WebView& webview, WebMessage message,
                                 std::function<void(std::string)> reply) {
  Responder responder(std::move(reply));
  auto parsed = parse_ipc_message(message.text);
  if (!parsed.ok()) {
    responder.reject(parsed.error().message());
    return;
  }
  IpcMessage call = std::move(parsed).value();
  Window& window = webview.window();
  // Admission is decided before argument errors are reported, so a caller that is not admitted
  // gets only the access list's refusal.
  auto admission = context_.acl.admit(call.cmd, window.label(), webview.label(), message.origin);
  if (!admission.admitted) {
    responder.reject(admission.refusal);
    return;
  }
  if (call.args_refusal) {
    responder.reject(*call.args_refusal);
    return;
  }
  Invocation inv{call.cmd, {},      call.cmd, std::move(call.args), std::move(admission.scopes),
                 window,   webview, responder};
  bool handled = false;
  if (inv.key.starts_with("plugin:")) {
    // 7 is the length of "plugin:". "plugin:store|get" splits into group "store" and command
    // "get"; without a bar the command is empty.
    std::string_view rest = std::string_view(inv.key).substr(7);
    auto bar = rest.find('|');
    inv.group = std::string(rest.substr(0, bar));
    inv.command = bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1));
    if (is_core_group(inv.group)) {
      handled = handle_core(inv);
    } else {
      // The first plugin with a matching id decides; a later one with the same id is not asked.
      for (auto& p : plugins_) {
        if (p->id() == inv.group) {
          handled = p->handle(*this, inv);
          break;
        }
      }
    }
  } else if (handler_ && set_up_) {
    handled = handler_(*this, inv);
  }
  // A handler that returns true has taken over the reply, even when it rejected the call. Only
  // false leads to this answer.
  if (!handled) responder.reject("Command " + inv.key + " not found");
}

bool Application::handle_core(Invocation& inv) {
  if (inv.group == "window") return handle_window(inv);
  if (inv.group == "event") return handle_event(inv);
  if (inv.group == "app") return handle_app(inv);
  if (inv.group == "path") return handle_path(inv);
  if (inv.group == "webview") return handle_webview(inv);
  if (inv.group == "resources" && inv.command == "close") {
    auto rid = inv.args.find("rid");
    if (rid == inv.args.end() || !rid->is_number_unsigned()) {
      inv.responder.reject(invalid_args_text("close", "rid", "expected an unsigned integer"));
      return true;
    }
    // Erasing an unknown id does nothing, so closing the same resource twice still resolves. The
    // object itself lives on while someone else shares it.
    resources_.erase(rid->get<std::uint32_t>());
    inv.responder.resolve(nullptr);
    return true;
  }
  return false;
}

// Actions resolve with null; any other name goes on to query_window(), whose result also decides
// whether the command counts as found.
bool Application::handle_window(Invocation& inv) {
  Window& w = inv.window;
  const std::string& c = inv.command;
  Json result = nullptr;
  if (c == "minimize")
    w.minimize();
  else if (c == "maximize")
    w.maximize();
  else if (c == "toggle_maximize" || c == "internal_toggle_maximize")
    w.toggle_maximize();
  else if (c == "close")
    w.request_close();
  else if (c == "hide")
    w.hide();
  else if (c == "start_dragging")
    w.start_dragging();
  else
    return query_window(inv);
  inv.responder.resolve(std::move(result));
  return true;
}

bool Application::handle_event(Invocation& inv) {
  auto text = [&](const char* key) -> const Json* {
    auto it = inv.args.find(key);
    return it != inv.args.end() && it->is_string() ? &*it : nullptr;
  };
  // Checked before the command is looked at, so "unlisten" also needs a string "event", although
  // it removes by id alone.
  const Json* event = text("event");
  if (!event) {
    inv.responder.reject(invalid_args_text(inv.command, "event", "expected a string"));
    return true;
  }
  if (inv.command == "listen") {
    auto ch = inv.args.find("handler");
    if (ch == inv.args.end() || !ch->is_number_integer()) {
      inv.responder.reject(invalid_args_text("listen", "handler", "expected an integer"));
      return true;
    }
    // The listener is tied to the calling webview; a page cannot register one on behalf of
    // another.
    Listener l{next_listener_++, event->get<std::string>(), inv.webview.label(),
               ch->get<std::int64_t>()};
    listeners_.push_back(l);
    // This id is what the page sends back as "eventId" to stop listening.
    inv.responder.resolve(l.id);
    return true;
  }
  if (inv.command == "unlisten") {
    auto id = inv.args.find("eventId");
    if (id == inv.args.end() || !id->is_number_unsigned()) {
      inv.responder.reject(invalid_args_text("unlisten", "eventId", "expected an integer"));
      return true;
    }
    const auto wanted = id->get<std::uint32_t>();
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == wanted; });
    inv.responder.resolve(nullptr);
    return true;
  }
  if (inv.command == "emit" || inv.command == "emit_to") {
    auto payload = inv.args.find("payload");
    // A missing payload is sent as null. The scripts are handed to the webviews before the
    // caller's reply.
    emit(event->get<std::string>(), payload == inv.args.end() ? Json(nullptr) : *payload);
    inv.responder.resolve(nullptr);
    return true;
  }
  return false;
}

}  // namespace velstrand::platform
