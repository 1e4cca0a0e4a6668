/*
 * Turns the text a page posts into a checked message, and sends answers back as envelope text on
 * the main thread. Malformed calls are refused while parsing, but a member repeated inside the
 * arguments only marks the message, so that refusal can come later. Copies of a Responder share
 * one state, whose atomic flag lets a single answer through and whose destructor answers if nobody
 * did.
 */
#include "platform/ipc.h"

#include <atomic>

#include "commands/dispatch.h"
#include "core/json_text.h"
#include "platform/main_thread.h"

namespace velstrand::platform {

Result<IpcMessage> parse_ipc_message(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (auto* refusal = std::get_if<JsonRefusal>(&parsed)) {
    if (refusal->too_deep) return AppError::invalid_input("ipc: " + refusal->text);
    return AppError::invalid_input("ipc: not a JSON object");
  }
  auto& [j, duplicate] = std::get<ParsedJson>(parsed);
  if (!j.is_object()) return AppError::invalid_input("ipc: not a JSON object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string() || cmd->get<std::string>().empty()) {
    return AppError::invalid_input("ipc: missing command name");
  }
  IpcMessage m{cmd->get<std::string>(), Json::object(), std::nullopt};
  if (duplicate) {
    if (duplicate->path.empty() || duplicate->path.front() != "args") {
      return AppError::invalid_input("ipc: member `" + duplicate->name + "` given twice");
    }
    // Makes the path relative to the arguments: "args", "a", "b" becomes "a", "b".
    duplicate->path.erase(duplicate->path.begin());
    m.args_refusal = duplicate_args_text(m.cmd, *duplicate);
  }
  // Missing or null arguments keep the empty object set above.
  if (auto args = j.find("args"); args != j.end() && !args->is_null()) {
    if (!args->is_object()) return AppError::invalid_input("ipc: args must be an object");
    m.args = std::move(*args);
  }
  return m;
}

// Invalid UTF-8 inside a value must not throw on the way out.
std::string ok_envelope(const Json& value) {
  if (commands::ready_json_text(value)) return "{\"ok\":" + commands::value_text(value) + "}";
  return Json{{"ok", value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}
std::string err_envelope(const Json& value) {
  if (commands::ready_json_text(value)) return "{\"err\":" + commands::value_text(value) + "}";
  return Json{{"err", value}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Responder::Shared {
  std::function<void(std::string)> deliver;
  std::atomic<bool> answered{false};
  ~Shared() {
    // A handler that dropped the call without answering must not leave the
    // page's promise pending for ever.
    if (!answered.exchange(true)) {
      // Moved out because the queued call runs after this object is gone and must own the
      // function.
      auto d = std::move(deliver);
      run_on_main_thread(
          [d, text = err_envelope("command dropped without an answer")] { d(text); });
    }
  }
};

Responder::Responder(std::function<void(std::string)> deliver)
    : shared_(std::make_shared<Shared>()) {
  shared_->deliver = std::move(deliver);
}

void Responder::answer(bool ok, Json value) const {
  // Reads and sets the flag in one step, so of two threads answering together only one goes on.
  if (shared_->answered.exchange(true)) return;
  std::string text = ok ? ok_envelope(value) : err_envelope(value);
  run_on_main_thread([deliver = shared_->deliver, text = std::move(text)] { deliver(text); });
}

}  // namespace velstrand::platform
