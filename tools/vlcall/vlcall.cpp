// vlcall: runs commands against a data folder without the desktop window.
//
//   vlcall --data-dir DIR                 JSON lines {"cmd","args"} on stdin
//   vlcall --data-dir DIR NAME [ARGS]     one call
//
// Each call prints one line: {"ok": RESULT} or {"err": VALUE}, VALUE being
// the rejection exactly as a page receives it. Exit status of a single call:
// 0 ok, 1 err, 2 when set-up fails.
#include <csignal>
#include <iostream>
#include <string>

#include "commands/dispatch.h"
#include "state/setup.h"

namespace {

using velstrand::Json;
namespace commands = velstrand::commands;

commands::Answer call(velstrand::AppState& state, const std::string& name, Json args) {
  return commands::call_command(state, name, std::move(args));
}

std::string line_for(const commands::Answer& a) {
  Json out = Json::object();
  out[a.ok ? "ok" : "err"] = a.value;
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int usage() {
  std::cerr << "usage: vlcall --data-dir DIR [NAME [ARGS_JSON]]\n";
  return 2;
}

int run_lines(velstrand::AppState& state) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json request = Json::parse(line, nullptr, false);
    std::string problem;
    if (request.is_discarded() || !request.is_object()) {
      problem = "malformed line: expected a JSON object";
    } else if (!request.contains("cmd") || !request["cmd"].is_string()) {
      problem = "malformed line: \"cmd\" must be a string";
    } else if (request.contains("args") && !request["args"].is_object() &&
               !request["args"].is_null()) {
      problem = "malformed line: \"args\" must be an object";
    }
    if (!problem.empty()) {
      std::cout << line_for({false, Json(problem)}) << '\n' << std::flush;
      continue;
    }
    Json args = request.value("args", Json::object());
    if (args.is_null()) args = Json::object();
    std::cout << line_for(call(state, request["cmd"].get<std::string>(), std::move(args))) << '\n'
              << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc < 3 || std::string(argv[1]) != "--data-dir") return usage();
  std::string data_dir = argv[2];

  velstrand::NoShell shell;
  auto state = velstrand::run_setup(data_dir, shell);
  if (!state.ok()) {
    std::cerr << "set-up failed: " << state.error().debug() << '\n';
    return 2;
  }
  if (argc == 3) return run_lines(**state);
  if (argc > 5) return usage();

  Json args = Json::object();
  if (argc == 5) {
    args = Json::parse(argv[4], nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
      std::cout << line_for({false, Json("malformed ARGS_JSON: expected a JSON object")}) << '\n';
      return 1;
    }
  }
  auto a = call(**state, argv[3], std::move(args));
  std::cout << line_for(a) << '\n';
  return a.ok ? 0 : 1;
}
