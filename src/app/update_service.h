// Where the updater looks for releases. The shipped program uses only the
// build settings compiled into build_app_context; the test build
// `velstrand-update-test` alone may point it at a local server.
#pragma once

#include <optional>
#include <string>

namespace velstrand::app {

struct UpdateService {
  std::string endpoint;
  std::string public_key;  // minisign public-key file text
  std::string ca_file;     // authorities trusted instead of the system's
};

// Defined once per executable: nothing for `velstrand`; for the test build,
// what its environment names.
std::optional<UpdateService> update_service_override();

}  // namespace velstrand::app
