#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velstrand::mcp {

// Written to standard error when either variable is missing.
inline constexpr std::string_view kMissingConfigMessage =
    "velstrand-mcp: 缺少 VELSTRAND_MCP_PORT / VELSTRAND_MCP_TOKEN，退出\n";

struct BridgeConfig {
  std::uint16_t port = 0;
  std::string token;
};

// Reads a decimal port: one leading "+" and leading zeros are allowed, nothing
// else. Returns 0 for anything that is not a port in 1..65535; a null pointer
// stands for an absent variable.
std::uint16_t parse_port(const char* value);

// Builds the configuration from the raw values of VELSTRAND_MCP_PORT and
// VELSTRAND_MCP_TOKEN (null when absent); nullopt when either counts as missing.
std::optional<BridgeConfig> make_bridge_config(const char* port_value, const char* token_value);

}  // namespace velstrand::mcp
