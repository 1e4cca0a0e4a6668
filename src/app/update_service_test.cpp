// The test build only: VELSTRAND_UPDATE_TEST_ENDPOINT, _CA_FILE and _PUBKEY
// (a minisign public-key file) replace the built-in update service, so the
// whole update road can run against a local HTTPS server.
#include "app/update_service.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velstrand::app {

std::optional<UpdateService> update_service_override() {
  const char* endpoint = std::getenv("VELSTRAND_UPDATE_TEST_ENDPOINT");
  const char* ca_file = std::getenv("VELSTRAND_UPDATE_TEST_CA_FILE");
  const char* pubkey = std::getenv("VELSTRAND_UPDATE_TEST_PUBKEY");
  if (!endpoint || !pubkey) return std::nullopt;
  UpdateService s;
  s.endpoint = endpoint;
  if (ca_file) s.ca_file = ca_file;
  std::ifstream in(pubkey, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  s.public_key = text.str();
  return s;
}

}  // namespace velstrand::app
