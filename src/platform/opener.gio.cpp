// Launching through GIO: the URL goes to the default handler as one
// argument, never through a shell.
#include <gio/gio.h>

#include "platform/plugins.h"

namespace velstrand::platform {

std::optional<std::string> launch_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return "Failed to open url " + url + ": " + text;
}

}  // namespace velstrand::platform
