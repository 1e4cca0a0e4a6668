// The six plugins the program registers, in the order it registers them:
// opener, store, log, updater, process, dialog.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugin.h"

namespace velstrand::platform {

// Opens http(s), mailto and tel addresses with the system's default handler
// (through GIO, never a shell), after checking them against the call's
// scopes; its page script sends such links of the pages there.
std::unique_ptr<Plugin> make_opener_plugin();

// JSON key-value stores, one file each below `stores_folder`.
std::unique_ptr<Plugin> make_store_plugin(std::filesystem::path stores_folder);

// Installs the process log (warn level, stdout and `log_file`) when the
// application is built.
std::unique_ptr<Plugin> make_log_plugin(std::filesystem::path log_file);

struct UpdaterPluginOptions {
  // The running program's file, recorded at start (an installed update
  // replaces it, with the bridge `velstrand-mcp` beside it).
  std::filesystem::path program;
  // Authorities to trust instead of the system's; set by test builds only.
  std::string ca_file;
};

// Self-update: check, download, install and download_and_install against
// the endpoint and minisign key of the application's updater settings.
std::unique_ptr<Plugin> make_updater_plugin(UpdaterPluginOptions options);

// Exit with a code, and restart. `restart` replaces the default restart
// (Application::request_restart) when given.
std::unique_ptr<Plugin> make_process_plugin(std::function<void(Application&)> restart = {});

// Native message and folder/file open dialogs.
std::unique_ptr<Plugin> make_dialog_plugin();

// The click script of the opener: links with target "_blank" (or a click
// with Ctrl or Shift) to http(s), mailto or tel go to open_url.
extern const char* const kOpenerPageScript;

// Launches `url` with the default handler; an error text on failure.
std::optional<std::string> launch_default_handler(const std::string& url);

// Shows the files (absolute paths) selected in the user's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus); where none
// answers, opens the folders holding them with the default handler. `done`
// runs on the main thread with nothing, or the error text.
void reveal_in_file_manager(std::vector<std::string> paths,
                            std::function<void(std::optional<std::string>)> done);

}  // namespace velstrand::platform
