// Reading a command's arguments from its JSON object, with the rejection
// texts the pages receive when an argument is missing or mistyped.
//
// Readers throw ArgError; the dispatcher catches it before the command body
// has run and answers "invalid args `key` for command `name`: reason".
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

class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JSON reader's description of a value, as in "invalid type: integer
// `5`, expected a string".
std::string describe_unexpected(const Json& value);
[[noreturn]] void throw_invalid_type(const Json& value, std::string_view expected);

// Plain value readers shared by arguments and record members.
std::string read_text(const Json& v);
std::optional<std::string> read_opt_text(const Json& v);
bool read_flag(const Json& v);
double read_number(const Json& v);
int64_t read_integer(const Json& v);
std::vector<std::string> read_text_list(const Json& v);

// Members of a record argument: an object by camelCase name, or an array
// holding the members in the record's declared order.
class RecordReader {
 public:
  RecordReader(const Json& value, std::string_view record_name,
               std::initializer_list<std::string_view> fields);

  bool has(std::string_view field) const;  // present and not null
  std::string text(std::string_view field) const;
  std::optional<std::string> opt_text(std::string_view field) const;
  double number(std::string_view field) const;
  std::optional<double> opt_number(std::string_view field) const;
  int64_t integer(std::string_view field) const;
  std::optional<int64_t> opt_integer(std::string_view field) const;
  // 0 when absent; a present null is still a type error.
  double number_or_zero(std::string_view field) const;
  int64_t integer_or_zero(std::string_view field) const;
  bool flag(std::string_view field) const;
  std::optional<bool> opt_flag(std::string_view field) const;
  std::optional<std::vector<std::string>> opt_text_list(std::string_view field) const;
  // The raw member (any JSON), or nullptr when absent.
  const Json* raw(std::string_view field) const;

 private:
  const Json* find(std::string_view field) const;
  const Json& require(std::string_view field) const;
  const Json& value_;
  std::vector<std::string_view> fields_;
};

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
    } catch (const ArgError& e) {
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
