// Reading a command's arguments from its JSON object. The value and record
// readers with their texts live in core/record.h; this file adds what is
// about calls: the payload, the keys of one call and the rejection text.
//
// Readers throw record::ArgError; the dispatcher catches it before the
// command body has run and answers "invalid args `key` for command `name`:
// reason".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/record.h"

namespace velstrand {
class AppState;
}

namespace velstrand::commands {

// The arguments of one call: a JSON object, or a raw byte payload that every
// command reading a key refuses.
struct RawBytes {
  std::string bytes;
};
using Payload = std::variant<Json, RawBytes>;

// The arguments of one call. Records read by Call::record provide
//   static T read(const Json& value);
// which builds a RecordReader with the record's name and member order.
class Call {
 public:
  Call(std::string_view command, const Payload& payload, AppState* state)
      : command_(command), payload_(payload), state_(state) {}

  std::string_view command() const { return command_; }
  AppState& state() const { return *state_; }

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> opt_number(std::string_view key) const;
  int64_t integer(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  std::optional<std::vector<std::string>> opt_text_list(std::string_view key) const;
  std::vector<std::vector<std::string>> text_rows(std::string_view key) const;
  // One of `names`, else "unknown variant `x`, expected one of ...".
  std::string variant(std::string_view key, std::string_view enum_name,
                      std::initializer_list<std::string_view> names) const;

  // A record under `key` (normally "input"): T::read(RecordReader&).
  template <class T>
  T record(std::string_view key = "input") const {
    const Json& v = required(key);
    return guard(key, [&] { return T::read(v); });
  }

 private:
  const Json* lookup(std::string_view key) const;  // nullptr when absent
  const Json& required(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, const std::string& reason) const;
  template <class F>
  auto guard(std::string_view key, F f) const -> decltype(f()) {
    try {
      return f();
    } catch (const record::ArgError& e) {
      fail(key, e.what());
    }
  }

  std::string_view command_;
  const Payload& payload_;
  AppState* state_;
};

// Thrown once the key and command are known: the complete rejection text.
class ArgRejection : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "invalid args `key` for command `name`: reason"
std::string rejection_text(std::string_view key, std::string_view command, std::string_view reason);

}  // namespace velstrand::commands
