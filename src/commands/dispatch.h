// The command dispatcher: the name -> handler table of every command the
// pages (and vlcall) can call, and the one entry point that reads a call,
// runs it and answers exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/args.h"
#include "core/error.h"
#include "core/json.h"

namespace velstrand {
class AppState;
}

namespace velstrand::commands {

// One answer: a success value, or a rejection value (an {"code","message"}
// object or a plain text string).
struct Answer {
  bool ok;
  Json value;
};

using Responder = std::function<void(Answer)>;
using Handler = std::function<Answer(const Call&)>;

enum class Mode {
  Sync,   // runs inside the dispatch call, on the caller's thread
  Async,  // runs on the worker pool; answers when done
};

class CommandTable {
 public:
  void add(std::string_view name, Handler handler, Mode mode = Mode::Sync);
  struct Entry {
    Handler handler;
    Mode mode;
  };
  const Entry* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, Entry> entries_;
};

// Every command of the program, built once.
const CommandTable& command_table();

// ---- answers ----

// {"code": ..., "message": ...} with code first.
Json ipc_error(const AppError& error);
inline Answer reject(const AppError& error) { return {false, ipc_error(error)}; }

inline Answer answer(Result<void> r) {
  if (!r.ok()) return reject(r.error());
  return {true, nullptr};
}

// Any result whose value converts to Json (records through their to_json).
template <class T>
Answer answer(Result<T> r) {
  if (!r.ok()) return reject(r.error());
  return {true, Json(std::move(r).value())};
}

// ---- ready JSON text ----

// Long lists are written row by row straight into their JSON text instead of
// a document per row. The text travels in the answer's `value` as a JSON
// binary value of this subtype (which no parsed call or record ever holds);
// the envelopes put the text in as is, so every consumer sends the same bytes
// the value itself would dump to.
inline constexpr std::uint64_t kReadyJsonSubtype = 0x76;

Json ready_json(std::vector<std::uint8_t>&& text);
// The text of a ready JSON value, or null for any other value.
const std::vector<std::uint8_t>* ready_json_text(const Json& value);
// The JSON text of an answer's value, ready or not, written as dump(-1) with
// invalid UTF-8 replaced.
std::string value_text(const Json& value);
// A ready JSON value parsed back into a document; any other value unchanged.
Json value_document(Json value);

// Writes JSON text exactly as Json::dump(-1, ' ', false, replace) would write
// the same document. Keys are given as literal ASCII texts.
class JsonTextWriter {
 public:
  JsonTextWriter();
  ~JsonTextWriter();
  JsonTextWriter(const JsonTextWriter&) = delete;
  JsonTextWriter& operator=(const JsonTextWriter&) = delete;

  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void begin_object() { open('{'); }
  void end_object() { close('}'); }

  void key(std::string_view name);
  void value(std::string_view text);
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(const char* text) { value(std::string_view(text)); }
  void value(double number);
  void value(std::int64_t number);
  void value(bool flag);
  void null();
  template <class T>
  void value(const std::optional<T>& v) {
    if (v) {
      value(*v);
    } else {
      null();
    }
  }
  template <class T>
  void member(std::string_view name, const T& v) {
    key(name);
    value(v);
  }

  // The written text as an answer value.
  Json take();

 private:
  void open(char c);
  void close(char c);
  void separate();
  void raw(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
  void dump(const Json& scalar);

  std::vector<std::uint8_t> out_;
  bool first_ = true;  // nothing written yet in the current array or object
  struct Serializer;
  std::unique_ptr<Serializer> serializer_;
};

// ---- dispatch ----

// Answers a call whose name is a command and returns true; returns false
// (without answering) for any other name. Asynchronous commands answer
// later, from a worker thread.
bool dispatch_command(AppState& state, std::string_view name, Payload args, Responder respond);

// "Command {} not found": the answer to a name that no command has.
std::string not_found_text(std::string_view name);

// dispatch_command, answering unknown names with not_found_text.
void invoke_command(AppState& state, std::string_view name, Payload args, Responder respond);

// invoke_command that waits for the answer, asynchronous commands included.
// For tools and tests; never on the window's main thread. The answer's value
// is a document (ready JSON text parsed back) for callers that look inside.
Answer call_command(AppState& state, std::string_view name, Payload args);
// call_command answering as the page channel is answered: ready JSON text
// stays text (see value_text). For tools that only print the answer.
Answer call_command_text(AppState& state, std::string_view name, Payload args);

}  // namespace velstrand::commands
