// The framework's own command groups beside window actions and events:
// `app` (what the program is), `path` (text operations on POSIX paths and
// the program's folder), the window queries and `webview`.
// Each answers for the calling window "main" and its webview.
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/app.h"
#include "platform/path_text.h"

namespace velstrand::platform {

namespace {

// The two helpers below fix the member names the pages receive for every size and position in this
// file, monitors included.
Json size_json(PhysicalSize s) { return Json{{"width", s.width}, {"height", s.height}}; }
Json position_json(PhysicalPosition p) { return Json{{"x", p.x}, {"y", p.y}}; }
// An absent monitor becomes JSON null, so callers can pass an optional straight in without testing
// it first.
Json monitor_json(const std::optional<MonitorInfo>& m) {
  if (!m) return nullptr;
  return Json{{"name", m->name},
              {"size", size_json(m->size)},
              {"position", position_json(m->position)},
              {"scaleFactor", m->scale_factor}};
}

// The one base folder the pages may ask for, by the pages' path API
// numbering: the program's own folder, where its bridge sits.
constexpr std::int64_t kExecutableDirectory = 19;

}  // namespace

// Returns true once the call has been answered, whether with a value or a rejection, and false
// with the responder untouched when the command is not in this group. The other three handlers
// here keep the same contract, so a false return leaves the call free to be answered elsewhere.
bool Application::handle_app(Invocation& inv) {
  const AppConfig& c = context_.config;
  const std::string& cmd = inv.command;
  // Both names answer with the configured program version; no separate framework number is
  // reported.
  if (cmd == "version" || cmd == "framework_version") {
    inv.responder.resolve(c.version);
  } else if (cmd == "name") {
    inv.responder.resolve(c.product_name);
  } else if (cmd == "identifier") {
    inv.responder.resolve(c.identifier);
  } else if (cmd == "bundle_type") {
    // Only an AppImage says how it was packaged; any other install does not.
    inv.responder.resolve(std::getenv("APPIMAGE") ? Json("appimage") : Json(nullptr));
  } else if (cmd == "supports_multiple_windows") {
    inv.responder.resolve(true);
  } else if (cmd == "register_listener" || cmd == "remove_listener") {
    // The application-level events (a mobile back button) never happen on
    // a desktop, so there is nothing to keep.
    auto event = inv.args.find("event");
    // The end test must come first, because the iterator may only be dereferenced when the member
    // exists.
    if (event == inv.args.end() || !event->is_string()) {
      inv.responder.reject(invalid_args_text(cmd, "event", "expected a string"));
      return true;
    }
    inv.responder.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

// The lambdas `text` and `texts` reject the call themselves before returning an empty optional.
// Each caller therefore only returns true on empty, which means "already answered", not "unknown
// command".
bool Application::handle_path(Invocation& inv) {
  const std::string& cmd = inv.command;
  auto text = [&](const char* key, bool optional = false) -> std::optional<std::string> {
    auto it = inv.args.find(key);
    if (it != inv.args.end() && it->is_string()) return it->get<std::string>();
    // An optional member that is missing or null reads as an empty string. A value of another
    // type, such as 5, is still rejected, even for an optional member.
    if (optional && (it == inv.args.end() || it->is_null())) return std::string();
    inv.responder.reject(invalid_args_text(cmd, key, "expected a string"));
    return std::nullopt;
  };
  auto texts = [&]() -> std::optional<std::vector<std::string>> {
    auto it = inv.args.find("paths");
    std::vector<std::string> out;
    // One element that is not a string refuses the whole list, so a partly filled `out` never
    // reaches a caller. An empty array is accepted and gives an empty vector.
    bool ok = it != inv.args.end() && it->is_array();
    if (ok) {
      for (const Json& p : *it) {
        if (!p.is_string())
          ok = false;
        else
          out.push_back(p.get<std::string>());
      }
    }
    if (!ok) {
      inv.responder.reject(invalid_args_text(cmd, "paths", "expected a list of strings"));
      return std::nullopt;
    }
    return out;
  };
  // Paths the pages get must name real folders: a name that is not UTF-8
  // would arrive with replacement characters and name nothing.
  auto answer_path = [&](const std::string& p, const char* what) {
    if (!g_utf8_validate(p.data(), static_cast<gssize>(p.size()), nullptr))
      inv.responder.reject(std::string(what) + " has a name that is not valid UTF-8");
    else
      inv.responder.resolve(p);
  };

  if (cmd == "resolve_directory") {
    // Checked before "path", so a call with both members wrong is told about "directory".
    auto dir = inv.args.find("directory");
    if (dir == inv.args.end() || !dir->is_number_integer()) {
      inv.responder.reject(
          invalid_args_text("resolve_directory", "directory", "expected an integer"));
      return true;
    }
    auto sub = text("path", true);
    if (!sub) return true;
    std::string base;
    // Any other number leaves `base` empty and ends in the "unknown path" rejection below, as does
    // a failed link read.
    if (dir->get<std::int64_t>() == kExecutableDirectory) {
      std::error_code ec;
      // On Linux this link names the running executable, so /opt/demo/bin/tool gives
      // /opt/demo/bin. The error_code overload reports a failure through `ec` instead of throwing.
      auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
      if (!ec) base = exe.parent_path().string();
    }
    if (base.empty()) {
      inv.responder.reject("unknown path");
      return true;
    }
    // An absent, null or empty "path" answers the folder itself, with nothing joined on.
    answer_path(sub->empty() ? base : path_text::join({base, *sub}), "the program's folder");
    return true;
  }
  if (cmd == "join" || cmd == "resolve") {
    auto parts = texts();
    if (!parts) return true;
    // Joining uses only the page's own strings. Resolving also brings in the working folder, whose
    // name comes from the system, and so goes through the UTF-8 check.
    if (cmd == "join") {
      inv.responder.resolve(path_text::join(*parts));
      return true;
    }
    // GLib hands over an allocated string, so it is copied into `here` and then released with
    // g_free.
    char* cwd = g_get_current_dir();
    std::string here = cwd;
    g_free(cwd);
    answer_path(path_text::resolve(*parts, here), "the working folder");
    return true;
  }
  if (cmd == "normalize" || cmd == "basename" || cmd == "dirname" || cmd == "extname" ||
      cmd == "is_absolute") {
    auto path = text("path");
    if (!path) return true;
    if (cmd == "normalize") {
      inv.responder.resolve(path_text::normalize(*path));
    } else if (cmd == "basename") {
      // Without "ext" an empty suffix is passed on. A wrong type has already been rejected inside
      // `text`, so nothing more may be answered here.
      auto ext = text("ext", true);
      if (!ext) return true;
      inv.responder.resolve(path_text::basename(*path, *ext));
    } else if (cmd == "dirname") {
      inv.responder.resolve(path_text::dirname(*path));
    } else if (cmd == "extname") {
      inv.responder.resolve(path_text::extname(*path));
    } else {
      inv.responder.resolve(path_text::is_absolute(*path));
    }
    return true;
  }
  return false;
}

// Each branch only fills `r`, and the single resolve at the end sends it. A new query needs just a
// branch that assigns `r`; a branch that rejects must return at once, as the point lookup does.
bool Application::query_window(Invocation& inv) {
  const Window& w = inv.window;
  const std::string& c = inv.command;
  Json r;
  if (c == "is_maximized")
    r = w.is_maximized();
  else if (c == "is_minimized")
    r = w.is_minimized();
  else if (c == "is_visible")
    r = w.is_visible();
  else if (c == "is_focused")
    r = w.is_focused();
  else if (c == "is_decorated")
    r = w.is_decorated();
  else if (c == "is_fullscreen")
    r = w.is_fullscreen();
  else if (c == "is_resizable")
    r = w.is_resizable();
  else if (c == "is_always_on_top")
    r = w.is_always_on_top();
  else if (c == "is_closable")
    r = w.is_closable();
  else if (c == "is_enabled")
    r = w.is_enabled();
  else if (c == "is_maximizable")
    r = w.is_maximizable();
  else if (c == "is_minimizable")
    r = w.is_minimizable();
  else if (c == "title")
    r = w.title();
  else if (c == "inner_size")
    r = size_json(w.inner_size());
  else if (c == "outer_size")
    r = size_json(w.outer_size());
  else if (c == "inner_position")
    r = position_json(w.inner_position());
  else if (c == "outer_position")
    r = position_json(w.outer_position());
  else if (c == "scale_factor")
    r = w.scale_factor();
  else if (c == "theme")
    r = w.theme();
  else if (c == "current_monitor")
    r = monitor_json(w.current_monitor());
  else if (c == "primary_monitor")
    r = monitor_json(primary_monitor());
  else if (c == "available_monitors") {
    // A fresh Json is null, so the array is set up first; with no monitors the page then gets []
    // and not null.
    r = Json::array();
    for (const auto& m : platform::available_monitors()) r.push_back(monitor_json(m));
  } else if (c == "cursor_position")
    r = position_json(platform::cursor_position());
  else if (c == "monitor_from_point") {
    auto x = inv.args.find("x");
    auto y = inv.args.find("y");
    // Whole and fractional numbers both pass, and are read as doubles below.
    if (x == inv.args.end() || !x->is_number() || y == inv.args.end() || !y->is_number()) {
      // Names the first bad coordinate: x = 10 with y = "a" reports "y", and two bad values report
      // "x".
      const char* key = x == inv.args.end() || !x->is_number() ? "x" : "y";
      inv.responder.reject(invalid_args_text(c, key, "expected a number"));
      return true;
    }
    r = monitor_json(platform::monitor_from_point(x->get<double>(), y->get<double>()));
  } else if (c == "get_all_windows") {
    r = Json::array();
    for (auto& win : windows_) r.push_back(win->label());
  } else if (c == "activity_name" || c == "scene_identifier") {
    // Android activities and iOS scenes: a desktop window has neither.
    r = nullptr;
  } else {
    // Leaves before the shared resolve, so an unknown command is not answered with null.
    return false;
  }
  // Null is a proper answer here, for instance when the window has no current monitor.
  inv.responder.resolve(std::move(r));
  return true;
}

bool Application::handle_webview(Invocation& inv) {
  const std::string& c = inv.command;
  if (c == "get_all_webviews") {
    Json list = Json::array();
    // Each webview is listed with the label of its window, so the page can tell which window holds
    // it.
    for (auto& wv : webviews_)
      list.push_back(Json{{"windowLabel", wv->window().label()}, {"label", wv->label()}});
    inv.responder.resolve(std::move(list));
  } else if (c == "webview_position") {
    // The webview fills its window's client area.
    inv.responder.resolve(position_json({0, 0}));
  } else if (c == "webview_size") {
    // Measured on the calling webview's own window, in keeping with the fixed position 0, 0 above.
    inv.responder.resolve(size_json(inv.webview.window().inner_size()));
  } else if (c == "internal_toggle_devtools") {
    // This build carries no developer tools: there is nothing to toggle.
    inv.responder.resolve(nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace velstrand::platform
