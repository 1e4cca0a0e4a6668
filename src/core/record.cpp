/*
 * Turns JSON values into C++ types, or throws ArgError saying what was found and what was
 * expected. The read_ functions each check one value; RecordReader locates a field by name in an
 * object or by position in an array, then hands it to them. Its constructor checks the record's
 * shape first, and the positional lookup depends on that check.
 */
#include "core/record.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velstrand::record {

namespace {

// Writes plain decimals without an exponent and marks whole numbers as floating point: 1e3 gives
// "1000.0", 0.5 gives "0.5".
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // Fixed notation can need over 300 characters for very large or very small doubles.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  std::string out(buf, ec == std::errc() ? end : buf);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace

std::string describe_unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string:
      // dump() adds the quotes and escapes, so control characters cannot break up the message.
      return "string " + Json(v.get_ref<const std::string&>()).dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

// Never returns. Text expected but 5 given yields "invalid type: integer `5`, expected a string".
void throw_invalid_type(const Json& value, std::string_view expected) {
  throw ArgError("invalid type: " + describe_unexpected(value) + ", expected " +
                 std::string(expected));
}

std::string read_text(const Json& v) {
  if (!v.is_string()) throw_invalid_type(v, "a string");
  return v.get<std::string>();
}

std::optional<std::string> read_opt_text(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return read_text(v);
}

bool read_flag(const Json& v) {
  if (!v.is_boolean()) throw_invalid_type(v, "a boolean");
  return v.get<bool>();
}

double read_number(const Json& v) {
  // Integers count as numbers too, so 3 is read as 3.0.
  if (!v.is_number()) throw_invalid_type(v, "f64");
  return v.get<double>();
}

int64_t read_integer(const Json& v) {
  // The library also calls unsigned values integers, hence the second test. Its parser stores 7 as
  // unsigned and -7 as signed, so both branches are in normal use.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    // Compared while still unsigned: 9223372036854775807 passes, one more is refused before the
    // cast could change its sign.
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      throw ArgError("invalid value: integer `" + std::to_string(u) + "`, expected i64");
    }
    return static_cast<int64_t>(u);
  }
  // Floats end up here, even whole ones such as 3.0.
  throw_invalid_type(v, "i64");
}

std::vector<std::string> read_text_list(const Json& v) {
  if (!v.is_array()) throw_invalid_type(v, "a sequence");
  std::vector<std::string> out;
  out.reserve(v.size());
  // The first element that is not a string, null included, rejects the whole list.
  for (const auto& item : v) out.push_back(read_text(item));
  return out;
}

RecordReader::RecordReader(const Json& value, std::string_view record_name,
                           std::initializer_list<std::string_view> fields)
    : value_(value), fields_(fields) {
  std::string expected = "struct " + std::string(record_name);
  // An array must have exactly one element per field, with null holding the place of an optional
  // one. An object is not checked for unknown members, nor for missing ones until they are read.
  if (value.is_array()) {
    if (value.size() < fields_.size()) {
      throw ArgError("invalid length " + std::to_string(value.size()) + ", expected " + expected +
                     " with " + std::to_string(fields_.size()) + " elements");
    }
    if (value.size() > fields_.size()) {
      throw ArgError("invalid length " + std::to_string(value.size()) +
                     ", expected fewer elements in array");
    }
  } else if (!value.is_object()) {
    throw_invalid_type(value, expected);
  }
}

const Json* RecordReader::find(std::string_view field) const {
  if (value_.is_object()) {
    auto it = value_.find(field);
    // A member that is present but null gives a pointer to that null, not nullptr; callers treat
    // the two differently.
    return it == value_.end() ? nullptr : &*it;
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    // In range because the constructor made the array as long as fields_.
    if (fields_[i] == field) return &value_[i];
  }
  return nullptr;
}

const Json& RecordReader::require(std::string_view field) const {
  const Json* v = find(field);
  // Only absence is reported here; a null value passes and is refused by the type check that
  // follows.
  if (!v) throw ArgError("missing field `" + std::string(field) + "`");
  return *v;
}

const Json* RecordReader::raw(std::string_view field) const { return find(field); }

bool RecordReader::has(std::string_view field) const {
  const Json* v = find(field);
  // Null counts as absent here, whereas raw() still returns it.
  return v && !v->is_null();
}

std::string RecordReader::text(std::string_view field) const { return read_text(require(field)); }

std::optional<std::string> RecordReader::opt_text(std::string_view field) const {
  const Json* v = find(field);
  return v ? read_opt_text(*v) : std::nullopt;
}

double RecordReader::number(std::string_view field) const { return read_number(require(field)); }

std::optional<double> RecordReader::opt_number(std::string_view field) const {
  const Json* v = find(field);
  if (!v || v->is_null()) return std::nullopt;
  return read_number(*v);
}

int64_t RecordReader::integer(std::string_view field) const { return read_integer(require(field)); }

std::optional<int64_t> RecordReader::opt_integer(std::string_view field) const {
  const Json* v = find(field);
  if (!v || v->is_null()) return std::nullopt;
  return read_integer(*v);
}

double RecordReader::number_or_zero(std::string_view field) const {
  const Json* v = find(field);
  // Zero replaces only an absent field. An explicit null reaches read_number and fails with
  // "invalid type: null, expected f64".
  return v ? read_number(*v) : 0.0;
}

int64_t RecordReader::integer_or_zero(std::string_view field) const {
  const Json* v = find(field);
  // The same rule as number_or_zero: null is an error, not 0.
  return v ? read_integer(*v) : 0;
}

bool RecordReader::flag(std::string_view field) const { return read_flag(require(field)); }

std::optional<bool> RecordReader::opt_flag(std::string_view field) const {
  const Json* v = find(field);
  if (!v || v->is_null()) return std::nullopt;
  return read_flag(*v);
}

std::optional<std::vector<std::string>> RecordReader::opt_text_list(std::string_view field) const {
  const Json* v = find(field);
  // Absent and null both give no list, while [] gives an empty one, so callers can tell them
  // apart.
  if (!v || v->is_null()) return std::nullopt;
  return read_text_list(*v);
}

}  // namespace velstrand::record
