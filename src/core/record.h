// Reading JSON values and records, with the rejection texts the pages
// receive when a value is missing or mistyped. Shared by the command layer
// (call arguments, src/commands/args.h) and the services' input records.
//
// Readers throw ArgError; the command layer catches it before the command
// body has run and answers "invalid args `key` for command `name`: reason".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace velstrand::record {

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

}  // namespace velstrand::record
