// The command channel between the pages and the shell, independent of the
// webview: the page posts the JSON text {"cmd", "args"}; the shell answers
// exactly once with {"ok": value} or {"err": value}.
//
// A Responder may be answered from any thread (asynchronous commands finish
// on workers); the reply itself is always delivered on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"

namespace velstrand::platform {

struct IpcMessage {
  std::string cmd;
  Json args;  // always an object
  // Set when a member inside the arguments was given twice: the call is
  // refused with this text once it is admitted, before any command reads it.
  std::optional<std::string> args_refusal;
};

// Parses the posted text; errors name what was wrong (never the content).
Result<IpcMessage> parse_ipc_message(std::string_view text);

std::string ok_envelope(const Json& value);
std::string err_envelope(const Json& value);

class Responder {
 public:
  // `deliver` receives the envelope text, on the main thread.
  explicit Responder(std::function<void(std::string)> deliver);

  void resolve(Json value) const { answer(true, std::move(value)); }
  void reject(Json value) const { answer(false, std::move(value)); }
  // The first answer wins; later ones are ignored.
  void answer(bool ok, Json value) const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace velstrand::platform
