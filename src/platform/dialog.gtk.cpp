// The dialog plugin: native message, ask/confirm, open (files or a folder)
// and save dialogs. Every dialog is modal to the window "main" and answers
// when it closes; Escape or closing the window counts as cancel.
//
// Its page script routes the page's alert() to `message` and confirm() to
// `confirm` (a promise of the answer).
#include <gtk/gtk.h>

#include "platform/app.h"
#include "platform/plugins.h"

namespace velstrand::platform {

// The reply is tested for the presence of "err", not its truth, so an error value of null or ""
// still rejects the promise. A missing message becomes empty text instead of the word "undefined".
// alert() returns at once and swallows a failure, because its caller gets no promise on which to
// catch it.
const char* const kDialogPageScript = R"JS(
(function () {
  function call(cmd, args) {
    var posted = fetch('/ipc', { method: 'POST', body: JSON.stringify({ cmd: cmd, args: args }) });
    return posted.then(function (r) { return r.text(); }).then(function (text) {
      var reply = JSON.parse(text);
      if ('err' in reply) throw reply.err;
      return reply.ok;
    });
  }
  window.alert = function (message) {
    call('plugin:dialog|message', { message: String(message === undefined ? '' : message) })
      .catch(function () {});
  };
  window.confirm = function (message) {
    return call('plugin:dialog|confirm', { message: String(message === undefined ? '' : message) });
  };
})();
)JS";

namespace {

// A missing member and one of the wrong type both read as empty, which callers take as "not
// given". Bad options thus fall back to defaults instead of refusing the call.
std::string string_member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts; 1 or "true" reads as false.
bool bool_member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

// Returns a reference, so the fallback object is static. Otherwise the result points into
// `inv.args` and is good only while the invocation lives; file_dialog reads all it needs before it
// returns.
const Json& options_of(const Invocation& inv) {
  static const Json empty = Json::object();
  auto it = inv.args.find("options");
  return it != inv.args.end() && it->is_object() ? *it : empty;
}

// Without a kind, a question shows as one (the GNOME convention).
GtkMessageType message_type(const std::string& kind, bool question) {
  // A recognised kind wins even for a question. An unknown one, such as "danger", is treated like
  // none.
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  if (kind == "info") return GTK_MESSAGE_INFO;
  return question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
}

// [{name, extensions}] as file filters; "*" admits every file.
void add_filters(GtkFileChooser* chooser, const Json& opts) {
  auto filters = opts.find("filters");
  if (filters == opts.end() || !filters->is_array()) return;
  for (const Json& f : *filters) {
    // Malformed entries are skipped one by one, so the remaining filters still apply.
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, string_member(f, "name").c_str());
    if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array()) {
      for (const Json& e : *exts) {
        if (!e.is_string()) continue;
        const std::string ext = e.get<std::string>();
        // "png" becomes the pattern "*.png". The temporary string lives until the call has
        // returned.
        gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
      }
    }
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Answers the call once the dialog closes, with what `result` makes of the
// response, and destroys the dialog.
using ResultOf = Json (*)(GtkDialog*, gint response);

// Returns while the dialog is still open; the answer is sent later from the main loop. `result` is
// a plain function pointer, so the lambdas passed in cannot capture, and whatever they need must
// be readable from the dialog.
void answer_on_response(GtkWidget* dialog, Responder responder, ResultOf result) {
  struct Held {
    Responder responder;
    ResultOf result;
  };
  // On the heap because the signal fires after this function has returned. The handler deletes it
  // after answering.
  auto* held = new Held{std::move(responder), result};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* h = static_cast<Held*>(data);
                     // The result is taken before the dialog is destroyed, since it reads the
                     // chosen files from the live widget.
                     h->responder.resolve(h->result(d, response));
                     delete h;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   held);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Keeps no state of its own. Each pending call lives with its dialog, so several open dialogs
// cannot mix up their answers.
class DialogPlugin final : public Plugin {
 public:
  std::string_view id() const override { return "dialog"; }
  std::string init_script() const override { return kDialogPageScript; }

  bool handle(Application& app, Invocation& inv) override {
    // Dialogs belong to the window "main" whichever page asked.
    Window* main = app.window("main");
    // Falls back to the calling window when no window has the label "main".
    GtkWindow* parent = GTK_WINDOW((main ? *main : inv.window).native_handle());
    const std::string& c = inv.command;
    if (c == "open" || c == "save") {
      // The responder is passed by value, and the copy shares its state with the invocation's.
      // That copy keeps the call open after handle() returns; without it the call would be
      // answered as dropped.
      file_dialog(parent, c == "save", options_of(inv), inv.responder);
      return true;
    }
    if (c == "message" || c == "ask" || c == "confirm") {
      auto message = inv.args.find("message");
      if (message == inv.args.end() || !message->is_string()) {
        inv.responder.reject(invalid_args_text(c, "message", "expected a string"));
        return true;
      }
      // These commands read title, kind and labels directly from the arguments, while open and
      // save read the nested "options" object.
      message_dialog(parent, c, inv.args, message->get<std::string>(), inv.responder);
      return true;
    }
    return false;
  }

 private:
  static void file_dialog(GtkWindow* parent, bool save, const Json& opts, Responder responder) {
    // A save names exactly one file, so "directory" and "multiple" are ignored for it.
    const bool directory = !save && bool_member(opts, "directory");
    const bool multiple = !save && bool_member(opts, "multiple");
    std::string title = string_member(opts, "title");
    const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.empty() ? nullptr : title.c_str(), parent, action, "取消", GTK_RESPONSE_CANCEL,
        save ? "保存" : "选择", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    // For a save, GTK itself asks before an existing file is accepted.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
    add_filters(chooser, opts);
    // A default folder that no longer exists would leave the chooser on an
    // error; GTK's own starting place is the better choice then. For a save,
    // a default path to a file also names the file.
    std::string start = string_member(opts, "defaultPath");
    if (!start.empty()) {
      // An existing folder is opened directly. For a save, "/home/u/docs/a.txt" opens /home/u/docs
      // if it exists and suggests "a.txt". For an open, a path that is not a folder is ignored.
      if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, start.c_str());
      } else if (save) {
        char* dir = g_path_get_dirname(start.c_str());
        char* name = g_path_get_basename(start.c_str());
        // A bare "a.txt" has the folder part ".", which does exist; the absolute test keeps it
        // from selecting the working folder. The name is still suggested.
        if (g_path_is_absolute(start.c_str()) && g_file_test(dir, G_FILE_TEST_IS_DIR))
          gtk_file_chooser_set_current_folder(chooser, dir);
        gtk_file_chooser_set_current_name(chooser, name);
        g_free(dir);
        g_free(name);
      }
    }
    // Stored on the dialog because the response lambda cannot capture; it is read back under the
    // same key.
    g_object_set_data(G_OBJECT(dialog), "vl-multiple", GINT_TO_POINTER(multiple));
    answer_on_response(
        dialog, std::move(responder), +[](GtkDialog* d, gint response) -> Json {
          if (response != GTK_RESPONSE_ACCEPT) return nullptr;
          // The list and its strings belong to the caller, so they are freed once copied into
          // JSON.
          GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
          Json list = Json::array();
          for (GSList* f = files; f; f = f->next) list.push_back(static_cast<char*>(f->data));
          g_slist_free_full(files, g_free);
          // With "multiple" a single choice still answers as a list, ["/a"]; without it the answer
          // is "/a", or null if the list is empty.
          if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(d), "vl-multiple"))) return list;
          return list.empty() ? Json(nullptr) : list.front();
        });
  }

  static void message_dialog(GtkWindow* parent, const std::string& command, const Json& args,
                             const std::string& text, Responder responder) {
    const bool question = command != "message";
    // The text goes through "%s", so a percent sign in it is shown and not read as a format. No
    // stock buttons are used, because labelled ones are added below.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL,
                                               message_type(string_member(args, "kind"), question),
                                               GTK_BUTTONS_NONE, "%s", text.c_str());
    const std::string title = string_member(args, "title");
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    std::string ok = string_member(args, "okLabel");
    std::string cancel = string_member(args, "cancelLabel");
    if (ok.empty()) ok = command == "ask" ? "是" : "确定";
    if (cancel.empty()) cancel = command == "ask" ? "否" : "取消";
    if (question) gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // Only the OK button gives true; any other way of closing gives false. "message" answers with
    // the same boolean.
    answer_on_response(
        dialog, std::move(responder),
        +[](GtkDialog*, gint response) -> Json { return response == GTK_RESPONSE_OK; });
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace velstrand::platform
