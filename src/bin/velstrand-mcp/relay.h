#pragma once

#include <string_view>

#include "io_failure.h"

namespace velstrand::mcp {

// Relays lines in lock-step: one message from `in_fd` to `socket_fd` (with the
// token added to JSON objects), then one answer from `socket_fd` to `out_fd`.
// Succeeds when standard input ends or the server closes the connection.
IoStatus run_relay(std::string_view token, int socket_fd, int in_fd, int out_fd);

}  // namespace velstrand::mcp
