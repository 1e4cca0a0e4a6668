#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velstrand::mcp {

// Finds the user id that owns the server end of our connection to
// 127.0.0.1:`server_port` from our local port `client_port`, given the text of
// /proc/net/tcp and /proc/net/tcp6. The accepted socket of that connection
// decides; when it is gone, the socket listening on the port does. nullopt
// when neither is found.
std::optional<std::uint32_t> find_server_owner(std::string_view tcp_table,
                                               std::string_view tcp6_table,
                                               std::uint16_t server_port,
                                               std::uint16_t client_port);

}  // namespace velstrand::mcp
