/*
 * Shows the program's own pages in a WebKitGTK view and serves them over a custom URI scheme.
 * init_web_engine must run first: it registers the scheme on the default web context and stores
 * the assets that the request handler reads. create_webview then builds a view on that context and
 * loads the start page. Asset requests are answered from the store, while a POST to the command
 * path is matched to its view through object data and handed to the message handler, whose reply
 * finishes the request. Foreign navigation and new windows are refused, and ended web processes
 * are reloaded within a budget.
 */
#include "platform/webview.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string_view>

#include "core/log.h"

namespace velstrand::platform {

namespace {

// Set by init_web_engine and not owned, so the store must outlive the requests. While it is null,
// asset requests are answered as not found.
const AssetStore* g_assets = nullptr;
// The webview that a WebDriver session drives (automation starts only).
WebKitWebView* g_automation_view = nullptr;

// Data key under which a WebKitWebView keeps its GtkWebView.
constexpr const char* kViewKey = "velstrand-webview";
constexpr const char* kLogTarget = "velstrand_lib";

// Empty until set_crash_notice_log_file is called; the crash dialog then shows no path after its
// label.
std::filesystem::path& crash_notice_log_file() {
  static std::filesystem::path path;
  return path;
}

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded the memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "terminated by the program";
  }
  // Reached for a reason that the switch does not list.
  return "unknown reason";
}

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Declared here because its body needs GtkWebView, which is defined further down.
void serve_command_call(WebKitURISchemeRequest* request);

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // With this flag the path keeps its percent escapes, so "/a%20b" reaches serve_asset in just
  // that form.
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  const bool own_host = parsed && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0;
  // Copied because the path belongs to `parsed`, which is released on the next line. An address
  // that does not parse gives an empty path and fails the host check.
  const std::string path = parsed ? g_uri_get_path(parsed) : "";
  if (parsed) g_uri_unref(parsed);
  // The command path is special for POST only; a GET on it is looked up as an asset like any other
  // path.
  if (own_host && path == kCommandPath &&
      g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") == 0) {
    serve_command_call(request);
    return;
  }
  std::optional<ServedAsset> asset;
  if (g_assets && own_host) asset = serve_asset(*g_assets, path);
  if (!asset) {
    finish_not_found(request);
    return;
  }
  // WebKit may read the stream after this function has returned, so the bytes move into a heap
  // string that the GBytes deletes with its last reference.
  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The policy goes out with every asset served here, whatever its content type.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kContentSecurityPolicy).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) {
  return g_automation_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "velstrand");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // WebDriver asks for a view through this signal and gets the existing one, so the session drives
  // the program's real window.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

// Without a GPU, accelerated compositing runs on Mesa's software
// rasteriser: it cost a third of the start-up and 130 MB in the web process,
// and WebKit's compositor thread crashed in it. A GPU keeps WebKit's default.
bool composite_on_demand() {
  // Probed once per process, so every view gets the same answer.
  static const bool gpu = gpu_rendering_available(
      "/sys/class/drm", "/dev/dri",
      [](const char* name) { return static_cast<const char*>(std::getenv(name)); });
  return gpu;
}

class GtkWebView final : public WebView {
 public:
  GtkWebView(Window& window, const WebViewConfig& config, MessageHandler on_message,
             const std::string& init_script)
      : window_(window), label_(config.label), on_message_(std::move(on_message)) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!init_script.empty()) {
      // The script runs before the page's own scripts, in the top frame only, and only on
      // addresses that match this list.
      const char* own_pages[] = {"velstrand://localhost/*", nullptr};
      WebKitUserScript* script =
          webkit_user_script_new(init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, config.developer_tools);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    if (!composite_on_demand()) {
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    // The context, the content manager and the automation flag can only be set while the view is
    // constructed, hence g_object_new with properties and not setters.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                     "user-content-manager", content, "settings", settings,
                     "is-controlled-by-automation", config.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    // serve_command_call gets from the WebKitWebView back to this object through this key.
    g_object_set_data(G_OBJECT(view_), kViewKey, this);
    // The first view made for automation is the one driven; later ones do not replace it.
    if (config.automation && !g_automation_view) g_automation_view = view_;

    // The handlers are connected before the first load, so that load already passes the navigation
    // check and reports its commit.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    // The container takes over the view's floating reference, which is why the destructor does not
    // unref it.
    gtk_container_add(GTK_CONTAINER(window.native_handle()), GTK_WIDGET(view_));
    const std::string start = std::string(kPageOrigin) + "/" + config.start_path;
    webkit_web_view_load_uri(view_, start.c_str());
  }

  // `view_` must still be alive here. It may outlive this object, so its handlers are cut off and
  // the key is cleared; a command call that comes later finds no object and is answered as not
  // found.
  ~GtkWebView() override {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_set_data(G_OBJECT(view_), kViewKey, nullptr);
    if (g_automation_view == view_) g_automation_view = nullptr;
  }

  const std::string& label() const override { return label_; }
  Window& window() override { return window_; }
  std::string url() const override {
    // The address is null before anything has been loaded.
    const char* u = webkit_web_view_get_uri(view_);
    return u ? u : "";
  }
  void evaluate_script(const std::string& script) override {
    // The length -1 means the script ends at its null byte. No callback is passed, so its result
    // and its errors are dropped.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  void on_page_committed(std::function<void()> fn) override { committed_.push_back(std::move(fn)); }

  // A command call posted by the page: answered through the request, whose
  // sender is the page this view shows.
  void receive(WebKitURISchemeRequest* request, std::string text) {
    WebMessage message;
    message.text = std::move(text);
    // The origin comes from the view itself, not from the posted text, so a message cannot state
    // its own.
    message.origin.url = url();
    message.origin.local = is_own_page_url(message.origin.url);
    // The answer may come after this function has returned, so the request is kept alive until
    // then. The reply function drops that reference and must therefore run exactly once.
    g_object_ref(request);
    on_message_(std::move(message), [request](std::string envelope) {
      const gsize size = envelope.size();
      GBytes* bytes = g_bytes_new(envelope.data(), size);
      GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
      webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                       "application/json; charset=utf-8");
      g_object_unref(stream);
      g_bytes_unref(bytes);
      g_object_unref(request);
    });
  }

 private:
  // TRUE means that the decision has been made here; FALSE leaves it to WebKit's default handling.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // Main frame and subframes alike: only our own pages may load.
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(nav);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && is_own_page_url(uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      default:
        return FALSE;
    }
  }

  // Null means that no new view is made for a page that asks for one.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // These run on every committed load, reloads included, in the order they were added. A
    // callback must not add another one, as the vector could grow under this loop.
    for (auto& fn : static_cast<GtkWebView*>(data)->committed_) fn();
  }

  // A page whose web process ended would leave the window blank: load it
  // again, within the budget; past it, tell the user where the log is.
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    // Each call may use up some of the budget, so it is asked once and the answer serves both the
    // log line and the decision.
    const bool reload = self->reloads_.take(ReloadBudget::Clock::now());
    log::warn(kLogTarget,
              std::string("the web process of window \"") + self->label_ + "\" ended (" +
                  termination_reason(reason) + "); " +
                  (reload ? "loading the page again" : "too many times, not reloading"));
    if (reload) {
      webkit_web_view_reload(view);
      return;
    }
    const std::string text =
        "页面进程多次意外退出，已停止重新加载。请重新启动 Velstrand。\n日志文件：" +
        crash_notice_log_file().string();
    // The text goes through "%s" so that a percent sign in the path is not read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(self->window_.native_handle()), GTK_DIALOG_MODAL,
                               GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Velstrand");
    // The dialog is only shown, not run in a loop of its own, so this handler returns at once and
    // the user's answer destroys the dialog later.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  }

  Window& window_;
  std::string label_;
  ReloadBudget reloads_;
  MessageHandler on_message_;
  WebKitWebView* view_ = nullptr;
  std::vector<std::function<void()>> committed_;
};

// The whole body of a command call, read from the request.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // A request without a body counts as an empty text; only a failed read gives nullopt, and the
  // caller then refuses the call.
  if (!body) return std::string();
  std::string text;
  char chunk[64 * 1024];
  for (;;) {
    // A read may return less than a full chunk, and only 0 marks the end. A body of 150000 bytes
    // takes at least three reads: 65536, 65536 and 18928.
    const gssize n = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr);
    if (n < 0) {
      g_object_unref(body);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  g_object_unref(body);
  return text;
}

void serve_command_call(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* self = view ? static_cast<GtkWebView*>(g_object_get_data(G_OBJECT(view), kViewKey)) : nullptr;
  std::optional<std::string> text = read_body(request);
  // There is no object when the request has no view or when its GtkWebView has already been
  // destroyed.
  if (!self || !text) {
    finish_not_found(request);
    return;
  }
  self->receive(request, std::move(*text));
}

}  // namespace

// The environment is asked first, as it can force software rendering on a machine with a GPU.
// After that, one render node with a real driver that this user may open is enough.
bool gpu_rendering_available(const std::filesystem::path& sys_drm,
                             const std::filesystem::path& dev_dri,
                             const std::function<const char*(const char*)>& env) {
  const auto value = [&](const char* name) {
    const char* v = env(name);
    return std::string_view(v ? v : "");
  };
  const std::string_view always_software = value("LIBGL_ALWAYS_SOFTWARE");
  // "1" or "true" forces software rendering; unset, empty, "0" and "false" do not.
  if (!always_software.empty() && always_software != "0" && always_software != "false")
    return false;
  const std::string_view gallium = value("GALLIUM_DRIVER");
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr") return false;

  std::error_code ec;
  // A missing directory sets `ec`, so the loop does not run and the answer is false.
  for (std::filesystem::directory_iterator it(sys_drm, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only render nodes count: renderD128 is looked at, card0 is skipped.
    if (!name.starts_with("renderD")) continue;
    std::error_code link_ec;
    // The link points to the driver's directory, whose last part is the name: a target ending in
    // drivers/i915 gives "i915".
    const std::string driver =
        std::filesystem::read_symlink(it->path() / "device" / "driver", link_ec).filename();
    // vgem and vkms are DRM drivers without a GPU behind them.
    if (link_ec || driver == "vgem" || driver == "vkms") continue;
    // A node that this user cannot both read and write is passed over, and the search goes on with
    // the next.
    if (access((dev_dri / name).c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

void set_crash_notice_log_file(std::filesystem::path path) {
  crash_notice_log_file() = std::move(path);
}

bool is_own_page_url(std::string_view url) {
  // The slash marks the end of the host. Without it, an address whose host merely begins with ours
  // would match too.
  return url.starts_with(std::string(kPageOrigin) + "/");
}

void init_web_engine(const AssetStore& assets, bool automation) {
  // Only the address is kept. This must be set before the first view is made, since a view starts
  // loading in its constructor.
  g_assets = &assets;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve_scheme_request, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marked as secure, the pages are not treated as insecure content and may use features that
  // browsers limit to secure origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
}

std::unique_ptr<WebView> create_webview(Window& window, const WebViewConfig& config,
                                        WebView::MessageHandler on_message,
                                        std::string init_script) {
  // An empty `init_script` adds no script to the view.
  return std::make_unique<GtkWebView>(window, config, std::move(on_message), init_script);
}

}  // namespace velstrand::platform
