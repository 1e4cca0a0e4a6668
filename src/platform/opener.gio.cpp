// Launching through GIO: the URL goes to the default handler as one
// argument, never through a shell. Showing a file in its folder asks the
// user's file manager over the session bus (org.freedesktop.FileManager1).
#include <gio/gio.h>

#include <set>

#include "platform/plugins.h"

namespace velstrand::platform {

std::optional<std::string> launch_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return "Failed to open url " + url + ": " + text;
}

namespace {

std::string file_uri(const std::string& path) {
  GFile* f = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(f);
  std::string out = uri;
  g_free(uri);
  g_object_unref(f);
  return out;
}

// No file manager on the bus: the folders that hold the items open with
// the default handler instead.
std::optional<std::string> open_containing_folders(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const auto& p : paths) {
    char* dir = g_path_get_dirname(p.c_str());
    folders.insert(dir);
    g_free(dir);
  }
  for (const auto& dir : folders) {
    if (auto failed = launch_default_handler(file_uri(dir))) return failed;
  }
  return std::nullopt;
}

struct RevealCall {
  std::vector<std::string> paths;
  std::function<void(std::optional<std::string>)> done;
};

}  // namespace

void reveal_in_file_manager(std::vector<std::string> paths,
                            std::function<void(std::optional<std::string>)> done) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    done(open_containing_folders(paths));
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& p : paths) g_variant_builder_add(&uris, "s", file_uri(p).c_str());
  auto* call = new RevealCall{std::move(paths), std::move(done)};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
      +[](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<RevealCall> call(static_cast<RevealCall*>(data));
        GError* err = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
        if (reply) {
          g_variant_unref(reply);
          call->done(std::nullopt);
          return;
        }
        if (err) g_error_free(err);
        call->done(open_containing_folders(call->paths));
      },
      call);
  g_object_unref(bus);
}

}  // namespace velstrand::platform
