// velstrand-mcp: the stdio server an MCP client starts. It relays each line of
// standard input to the local endpoint on 127.0.0.1 (adding the access token to
// JSON objects) and each answer line back to standard output.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bridge_config.h"
#include "io_failure.h"
#include "peer_owner.h"
#include "relay.h"

namespace {

using velstrand::mcp::IoFailure;
using velstrand::mcp::IoStatus;

void write_stderr(std::string_view text) {
  // A failure to report is ignored: there is nowhere left to report it.
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

IoStatus connect_endpoint(std::uint16_t port, int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return IoFailure::from_errno(errno);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int code = errno;
    ::close(fd);
    fd = -1;
    return IoFailure::from_errno(code);
  }
  return std::nullopt;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The token may only reach a server run by our own user: another user could
// otherwise listen on the port and collect it.
IoStatus check_server_owner(int fd, std::uint16_t port) {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    return IoFailure::from_errno(errno);
  }
  const auto owner = velstrand::mcp::find_server_owner(
      read_file("/proc/net/tcp"), read_file("/proc/net/tcp6"), port, ntohs(local.sin_port));
  const std::string where = "the server on 127.0.0.1:" + std::to_string(port);
  if (!owner) {
    return IoFailure{"PermissionDenied",
                     "cannot tell which user runs " + where + "; the token is not sent"};
  }
  if (*owner != ::geteuid()) {
    return IoFailure{"PermissionDenied", where + " belongs to another user (uid " +
                                             std::to_string(*owner) + "); the token is not sent"};
  }
  return std::nullopt;
}

}  // namespace

int main() {
  // A closed pipe or reset socket must end the bridge with status 1, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // A core dump would hold the access token.
  prctl(PR_SET_DUMPABLE, 0);

  const char* port_value = std::getenv("VELSTRAND_MCP_PORT");
  const char* token_value = std::getenv("VELSTRAND_MCP_TOKEN");
  const auto config = velstrand::mcp::make_bridge_config(port_value, token_value);
  if (!config) {
    write_stderr(velstrand::mcp::kMissingConfigMessage);
    return 2;
  }

  int fd = -1;
  IoStatus status = connect_endpoint(config->port, fd);
  if (!status) status = check_server_owner(fd, config->port);
  if (!status) status = velstrand::mcp::run_relay(config->token, fd, STDIN_FILENO, STDOUT_FILENO);
  if (fd >= 0) {
    // Shut down our sending side first so the server sees a clean end of stream.
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  if (status) {
    write_stderr("Error: " + status->describe() + "\n");
    return 1;
  }
  return 0;
}
