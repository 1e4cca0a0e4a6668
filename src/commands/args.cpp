/*
 * Every reader here takes two steps: it finds the key's value in the payload, then hands it to a
 * record reader inside guard. Lookup failures call fail directly, while a reader's ArgError is
 * caught by guard and passed to fail, so both leave as an ArgRejection naming key and command.
 * Nothing is cached or changed, so a handler may read keys in any order, and the first one that
 * fails ends the call.
 */
#include "commands/args.h"

namespace velstrand::commands {

using record::ArgError;
using record::read_flag;
using record::read_integer;
using record::read_number;
using record::read_opt_text;
using record::read_text;
using record::read_text_list;
using record::throw_invalid_type;

namespace {

// Gives an empty text for no names. Each name adds two backticks, so even an empty name makes the
// next one start with a comma.
std::string backticked_list(std::initializer_list<std::string_view> names) {
  std::string out;
  for (auto n : names) {
    if (!out.empty()) out += ", ";
    out += '`';
    out += n;
    out += '`';
  }
  return out;
}

}  // namespace

std::string rejection_text(std::string_view key, std::string_view command,
                           std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

// ---- Call ----

void Call::fail(std::string_view key, const std::string& reason) const {
  // Not an ArgError, so an enclosing guard lets it pass and the key is not wrapped a second time.
  throw ArgRejection(rejection_text(key, command_, reason));
}

// Null means absent; a key holding JSON null still gives a pointer. The pointer aims into the
// payload and lives only as long as it does.
const Json* Call::lookup(std::string_view key) const {
  if (const auto* bytes = std::get_if<RawBytes>(&payload_)) {
    (void)bytes;
    // Optional readers end here too: a bytes payload is refused, not treated as a missing key.
    fail(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  const Json& obj = std::get<Json>(payload_);
  // A payload such as null or an array counts as having no keys, so optional readers give nullopt
  // and required ones report the key missing.
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const Json& Call::required(std::string_view key) const {
  const Json* v = lookup(key);
  if (!v) {
    fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
  }
  return *v;
}

// The lookup stays outside guard because its failure already carries the full text; guard only has
// to translate what the reader throws.
std::string Call::text(std::string_view key) const {
  const Json& v = required(key);
  return guard(key, [&] { return read_text(v); });
}

std::optional<std::string> Call::opt_text(std::string_view key) const {
  const Json* v = lookup(key);
  if (!v) return std::nullopt;
  return guard(key, [&] { return read_opt_text(*v); });
}

bool Call::flag(std::string_view key) const {
  const Json& v = required(key);
  return guard(key, [&] { return read_flag(v); });
}

double Call::number(std::string_view key) const {
  const Json& v = required(key);
  return guard(key, [&] { return read_number(v); });
}

std::optional<double> Call::opt_number(std::string_view key) const {
  const Json* v = lookup(key);
  // Null is sorted out here since read_number takes a plain number; absent and null both give
  // nullopt.
  if (!v || v->is_null()) return std::nullopt;
  return guard(key, [&] { return read_number(*v); });
}

int64_t Call::integer(std::string_view key) const {
  const Json& v = required(key);
  return guard(key, [&] { return read_integer(v); });
}

std::vector<std::string> Call::text_list(std::string_view key) const {
  const Json& v = required(key);
  return guard(key, [&] { return read_text_list(v); });
}

std::optional<std::vector<std::string>> Call::opt_text_list(std::string_view key) const {
  const Json* v = lookup(key);
  if (!v || v->is_null()) return std::nullopt;
  return guard(key, [&] { return read_text_list(*v); });
}

std::vector<std::vector<std::string>> Call::text_rows(std::string_view key) const {
  const Json& v = required(key);
  return guard(key, [&] {
    // Must come before the loop: iterating a JSON object would walk its member values as if they
    // were rows.
    if (!v.is_array()) throw_invalid_type(v, "a sequence");
    std::vector<std::vector<std::string>> rows;
    rows.reserve(v.size());
    // One bad row rejects the whole list, reported under the outer key without a row index.
    for (const auto& row : v) rows.push_back(read_text_list(row));
    return rows;
  });
}

std::string Call::variant(std::string_view key, std::string_view enum_name,
                          std::initializer_list<std::string_view> names) const {
  (void)enum_name;
  const Json& v = required(key);
  return guard(key, [&] {
    if (!v.is_string()) throw_invalid_type(v, "string or map");
    const auto& s = v.get_ref<const std::string&>();
    for (auto n : names) {
      // The match is exact, case included, and returns a copy of the text.
      if (n == s) return s;
    }
    throw ArgError("unknown variant `" + s + "`, expected one of " + backticked_list(names));
  });
}

}  // namespace velstrand::commands
