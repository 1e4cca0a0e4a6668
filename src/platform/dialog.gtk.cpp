// The dialog plugin: a native message box and the open dialog (files or a
// folder). Dialogs run modal to the calling window and answer when closed.
#include <gtk/gtk.h>

#include "platform/app.h"
#include "platform/plugins.h"

namespace velstrand::platform {

namespace {

std::string string_member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool bool_member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_boolean() && it->get<bool>();
}

class DialogPlugin final : public Plugin {
 public:
  std::string_view id() const override { return "dialog"; }

  bool handle(Application& app, Invocation& inv) override {
    // Dialogs belong to the window "main" whichever page asked.
    Window* main = app.window("main");
    GtkWindow* parent = GTK_WINDOW((main ? *main : inv.window).native_handle());
    if (inv.command == "open") {
      auto opts_it = inv.args.find("options");
      const Json opts =
          opts_it != inv.args.end() && opts_it->is_object() ? *opts_it : Json::object();
      open_dialog(parent, opts, inv.responder);
      return true;
    }
    if (inv.command == "message") {
      message_dialog(parent, string_member(inv.args, "title"), string_member(inv.args, "message"),
                     inv.responder);
      return true;
    }
    return false;
  }

 private:
  static void open_dialog(GtkWindow* parent, const Json& opts, Responder responder) {
    const bool directory = bool_member(opts, "directory");
    const bool multiple = bool_member(opts, "multiple");
    std::string title = string_member(opts, "title");
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.empty() ? nullptr : title.c_str(), parent,
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
        GTK_RESPONSE_CANCEL, "选择", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
    // A default folder that no longer exists would leave the chooser on an
    // error; GTK's own starting place is the better choice then.
    std::string start = string_member(opts, "defaultPath");
    if (!start.empty() && g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
    auto* held = new Responder(std::move(responder));
    g_object_set_data_full(G_OBJECT(dialog), "vl-multiple", GINT_TO_POINTER(multiple), nullptr);
    g_signal_connect(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto* r = static_cast<Responder*>(data);
          Json result = nullptr;
          if (response == GTK_RESPONSE_ACCEPT) {
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            const bool many = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(d), "vl-multiple"));
            Json list = Json::array();
            for (GSList* f = files; f; f = f->next) list.push_back(static_cast<char*>(f->data));
            g_slist_free_full(files, g_free);
            if (many)
              result = list;
            else if (!list.empty())
              result = list.front();
          }
          r->resolve(std::move(result));
          delete r;
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        held);
    gtk_widget_show(dialog);
  }

  static void message_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                             Responder responder) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    auto* held = new Responder(std::move(responder));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                       auto* r = static_cast<Responder*>(data);
                       r->resolve(true);
                       delete r;
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     held);
    gtk_widget_show(dialog);
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace velstrand::platform
