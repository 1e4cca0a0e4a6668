// The command dispatcher: the name -> handler table of every command the
// pages (and vlcall) can call, and the one entry point that reads a call,
// runs it and answers exactly once.
#pragma once

#include <functional>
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
// For tools and tests; never on the window's main thread.
Answer call_command(AppState& state, std::string_view name, Payload args);

}  // namespace velstrand::commands
