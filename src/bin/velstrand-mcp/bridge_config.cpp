/*
 * Turns two raw environment strings into a port and token, or into nothing if either is unusable.
 */
#include "bridge_config.h"

#include <cstring>

#include "text.h"

namespace velstrand::mcp {

std::uint16_t parse_port(const char* value) {
  if (value == nullptr) return 0;
  std::string_view text(value);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after each digit keeps the value small, so no input length can overflow it: "70000"
    // is refused at its fifth digit.
    if (port > 65535) return 0;
  }
  return static_cast<std::uint16_t>(port);
}

std::optional<BridgeConfig> make_bridge_config(const char* port_value, const char* token_value) {
  const std::uint16_t port = parse_port(port_value);
  std::string token;
  // A token that is not valid UTF-8 stays empty and so counts as missing.
  if (token_value != nullptr && is_valid_utf8(token_value)) token = token_value;
  if (port == 0 || token.empty()) return std::nullopt;
  return BridgeConfig{port, std::move(token)};
}

}  // namespace velstrand::mcp
