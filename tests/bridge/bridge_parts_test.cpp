/*
 * Checks the bridge's helpers for ports, configuration, UTF-8, blank lines and socket ownership,
 * mostly with tables of inputs and expected results. The loops use EXPECT and print the input, so
 * one failing row neither hides its value nor stops the rest. Kernel socket tables are built as
 * text by tcp_line, so no real connection is needed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "bridge_config.h"
#include "peer_owner.h"
#include "text.h"

namespace velstrand::mcp {
namespace {

// Zero is the result for every refused input, which is why "0" and "abc"-like garbage cannot be
// told apart. The long run of zeros before 80 shows that the value is limited, not the number of
// digits.
TEST(ParsePort, AcceptsDecimalPortsOnly) {
  const std::pair<const char*, int> cases[] = {
      {"80", 80},
      {"+80", 80},
      {"080", 80},
      {"00000000000000000000080", 80},
      {"1", 1},
      {"65535", 65535},
      {nullptr, 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"0", 0},
      {"+0", 0},
      {"000", 0},
      {"65536", 0},
      {"99999999999999999999999", 0},
      {"-80", 0},
      {" 80", 0},
      {"80 ", 0},
      {"8 0", 0},
      {"++80", 0},
      {"0x50", 0},
      {"\xEF\xBC\x98\xEF\xBC\x90", 0},  // full-width digits
  };
  for (const auto& [value, port] : cases) {
    EXPECT_EQ(parse_port(value), port) << "value: " << (value ? value : "(absent)");
  }
}

TEST(MakeBridgeConfig, NeedsAPortAndANonEmptyValidToken) {
  // One plus and leading zeros are accepted here as in parse_port. A single space is a non-empty
  // token and must come back untrimmed.
  const auto config = make_bridge_config("+0443", " ");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->port, 443);
  EXPECT_EQ(config->token, " ");

  EXPECT_FALSE(make_bridge_config("443", ""));
  EXPECT_FALSE(make_bridge_config("443", nullptr));
  EXPECT_FALSE(make_bridge_config("443", "tok\xFF"));
  EXPECT_FALSE(make_bridge_config("0", "tok"));
  EXPECT_FALSE(make_bridge_config(nullptr, nullptr));
}

TEST(Utf8, RejectsMalformedSequences) {
  // The last sequence is U+10FFFF, the highest code point.
  for (const char* ok :
       {"", "abc", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"}) {
    EXPECT_TRUE(is_valid_utf8(ok)) << ok;
  }
  // In order: a byte UTF-8 never uses, a lone continuation byte, two cut-off sequences, two
  // overlong forms of U+0000, the surrogate U+D800, U+110000 just past the end, and a five-byte
  // form.
  for (const char* bad : {"\xFF", "\x80", "a\xC3", "\xE4\xB8", "\xC0\x80", "\xE0\x80\x80",
                          "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

TEST(BlankLine, UsesTheUnicodeWhiteSpaceSet) {
  for (const char* blank : {"", " ", " \t ", "\r", "\x0B\x0C", "\xE3\x80\x80", "\xC2\xA0",
                            "\xC2\x85", "\xE2\x80\xA8", "\xE1\x9A\x80 \xE2\x80\x8A"}) {
    EXPECT_TRUE(is_blank_line(blank)) << blank;
  }
  // Zero-width space (U+200B) and the byte order mark (U+FEFF) look empty but are not in the
  // White_Space set.
  for (const char* text : {"a", " a ", "\xE2\x80\x8B", "\xEF\xBB\xBF", "{}"}) {
    EXPECT_FALSE(is_blank_line(text)) << text;
  }
}

// Lines as the kernel prints them on a little-endian machine: 127.0.0.1 is
// 0100007F, the server listens on port 0x1F90 (8080), our client is 0xC350.
constexpr const char* kTcpHeading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";

// Only the addresses, state and uid vary. Addresses and state are given as hex text, while the uid
// is printed in decimal.
std::string tcp_line(const char* local, const char* remote, const char* state, int uid) {
  return std::string("   0: ") + local + " " + remote + " " + state +
         " 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) +
         "        0 12345 1 0000000000000000 100 0 0 10 0\n";
}

TEST(FindServerOwner, AcceptedSocketDecidesThenTheListener) {
  // The kernel prints address words in host byte order, so the literals below fit little-endian
  // machines only.
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP();
  const std::string listener = tcp_line("0100007F:1F90", "00000000:0000", "0A", 1000);
  const std::string any_listener = tcp_line("00000000:1F90", "00000000:0000", "0A", 1001);
  // State 01 is an established connection, 0A above is a listener and 06 below is TIME_WAIT.
  const std::string accepted = tcp_line("0100007F:1F90", "0100007F:C350", "01", 1002);
  const std::string closing = tcp_line("0100007F:1F90", "0100007F:C350", "06", 0);
  // The client's own end of the connection has the two addresses swapped; its uid 7 must never be
  // the answer.
  const std::string client = tcp_line("0100007F:C350", "0100007F:1F90", "01", 7);
  const std::string other_port = tcp_line("0100007F:1F91", "00000000:0000", "0A", 1003);
  const std::string other_addr = tcp_line("0200007F:1F90", "00000000:0000", "0A", 1004);
  const std::string v6_any = tcp_line("00000000000000000000000000000000:1F90",
                                      "00000000000000000000000000000000:0000", "0A", 1005);
  const std::string v6_accepted = tcp_line("0000000000000000FFFF00000100007F:1F90",
                                           "0000000000000000FFFF00000100007F:C350", "01", 1006);

  struct Case {
    std::string tcp, tcp6;
    std::optional<std::uint32_t> owner;
  };
  // The first row puts the listener before the accepted socket and still expects 1002, so row
  // order must not decide. A TIME_WAIT row is passed over: with a listener the answer is 1000,
  // alone it is none.
  const Case cases[] = {
      {client + listener + accepted, "", 1002},
      {client + listener, "", 1000},
      {client + any_listener, "", 1001},
      {client + closing + listener, "", 1000},
      {client, v6_any, 1005},
      {client, v6_any + v6_accepted, 1006},
      {client + other_port + other_addr, "", std::nullopt},
      {client + closing, "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_server_owner(kTcpHeading + c.tcp, kTcpHeading + c.tcp6, 8080, 0xC350), c.owner)
        << c.tcp << c.tcp6;
  }
}

}  // namespace
}  // namespace velstrand::mcp
