/*
 * Turns the text of the two kernel socket tables into Entry records and searches them for the
 * server end of one loopback connection. parse_table splits rows into columns, and parse_endpoint
 * brings addresses from both tables into one 16-byte form, so IPv4 and mapped IPv6 sockets compare
 * with a plain ==. Rows that do not parse are skipped. find_server_owner goes through all entries
 * for the accepted socket before it considers a listener.
 */
#include "peer_owner.h"

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace velstrand::mcp {

namespace {

using Address = std::array<std::uint8_t, 16>;  // IPv4 kept in its ::ffff: form

constexpr int kEstablished = 0x01;
constexpr int kListen = 0x0A;
constexpr int kCloseWait = 0x08;

// One socket as its own side sees it: for the server's accepted socket, local is the server and
// remote is our client.
struct Entry {
  Address local{};
  std::uint16_t local_port = 0;
  Address remote{};
  std::uint16_t remote_port = 0;
  int state = 0;
  std::uint32_t uid = 0;
};

Address v4_mapped(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, a, b, c, d};
}

const Address kLoopback = v4_mapped(127, 0, 0, 1);
const Address kAnyV4 = v4_mapped(0, 0, 0, 0);
const Address kAnyV6{};

template <typename T>
bool parse_hex(std::string_view text, T& value) {
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The whole text must be hex digits that fit T, so trailing characters or a port above FFFF
  // fail.
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// The kernel prints each 32-bit word of the address as a native integer, so
// copying the parsed word back into memory restores the network byte order.
bool parse_endpoint(std::string_view text, Address& addr, std::uint16_t& port) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view hex = text.substr(0, colon);
  if (!parse_hex(text.substr(colon + 1), port)) return false;
  if (hex.size() != 8 && hex.size() != 32) return false;
  std::uint8_t raw[16];
  for (std::size_t w = 0; w < hex.size() / 8; ++w) {
    std::uint32_t word;
    if (!parse_hex(hex.substr(w * 8, 8), word)) return false;
    // On a little-endian machine "0100007F" parses to 0x0100007F and lands in memory as 7F 00 00
    // 01, which is 127.0.0.1.
    std::memcpy(raw + w * 4, &word, 4);
  }
  if (hex.size() == 8) {
    addr = v4_mapped(raw[0], raw[1], raw[2], raw[3]);
  } else {
    std::memcpy(addr.data(), raw, 16);
  }
  return true;
}

void parse_table(std::string_view text, std::vector<Entry>& entries) {
  // line_start rests on the newline before the next row, hence the + 1 below. Text without a
  // newline yields no entries.
  std::size_t line_start = text.find('\n');  // skip the heading
  while (line_start != std::string_view::npos && line_start < text.size()) {
    const std::size_t line_end = text.find('\n', line_start + 1);
    const std::string_view line =
        text.substr(line_start + 1,
                    (line_end == std::string_view::npos ? text.size() : line_end) - line_start - 1);
    line_start = line_end;

    std::string_view fields[8];
    std::size_t count = 0, pos = 0;
    while (count < 8) {
      pos = line.find_first_not_of(' ', pos);
      if (pos == std::string_view::npos) break;
      // A field that ends the line has no space after it; min turns npos into the line length.
      const std::size_t end = std::min(line.find(' ', pos), line.size());
      fields[count++] = line.substr(pos, end - pos);
      pos = end;
    }
    // sl, local, remote, st, tx:rx, tr:when, retrnsmt, uid
    if (count < 8) continue;
    Entry e;
    if (!parse_endpoint(fields[1], e.local, e.local_port) ||
        !parse_endpoint(fields[2], e.remote, e.remote_port) || !parse_hex(fields[3], e.state)) {
      continue;
    }
    // The uid column is decimal, unlike the hex addresses, ports and state.
    const auto res = std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), e.uid);
    if (res.ec != std::errc()) continue;
    entries.push_back(e);
  }
}

}  // namespace

std::optional<std::uint32_t> find_server_owner(std::string_view tcp_table,
                                               std::string_view tcp6_table,
                                               std::uint16_t server_port,
                                               std::uint16_t client_port) {
  std::vector<Entry> entries;
  parse_table(tcp_table, entries);
  parse_table(tcp6_table, entries);

  // Sockets on their way out show no owner (uid 0), so only a live accepted
  // socket is trusted; otherwise the listener that accepted us is asked.
  for (const Entry& e : entries) {
    // Our own end of the connection is in the table too, but with the two ports swapped, so it
    // does not match.
    if (e.local == kLoopback && e.local_port == server_port && e.remote == kLoopback &&
        e.remote_port == client_port && (e.state == kEstablished || e.state == kCloseWait)) {
      return e.uid;
    }
  }
  for (const Entry& e : entries) {
    // A listener bound to a wildcard address can also accept loopback connections.
    if (e.state == kListen && e.local_port == server_port &&
        (e.local == kLoopback || e.local == kAnyV4 || e.local == kAnyV6)) {
      return e.uid;
    }
  }
  return std::nullopt;
}

}  // namespace velstrand::mcp
