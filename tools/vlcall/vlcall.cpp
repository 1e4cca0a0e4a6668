// vlcall: runs commands against a data folder without the desktop window.
//
//   vlcall --data-dir DIR                 JSON lines {"cmd","args"} on stdin
//   vlcall --data-dir DIR NAME [ARGS]     one call
//
// Each call prints one line: {"ok": RESULT} or {"err": VALUE}, VALUE being
// the rejection exactly as a page receives it. Exit status of a single call:
// 0 ok, 1 err, 2 when set-up fails.
#include <sys/prctl.h>

#include <csignal>
#include <iostream>
#include <string>
#include <utility>
#include <variant>

#include "commands/dispatch.h"
#include "core/json_text.h"
#include "state/setup.h"

namespace {

using velstrand::Json;
namespace commands = velstrand::commands;

commands::Answer call(velstrand::AppState& state, const std::string& name, Json args) {
  return commands::call_command_text(state, name, std::move(args));
}

std::string line_for(const commands::Answer& a) {
  Json out = Json::object();
  out[a.ok ? "ok" : "err"] = a.value;
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Long answers arrive as ready JSON text: written out as is, not copied.
void write_line(const commands::Answer& a) {
  if (const auto* text = commands::ready_json_text(a.value)) {
    std::cout << (a.ok ? "{\"ok\":" : "{\"err\":");
    std::cout.write(reinterpret_cast<const char*>(text->data()),
                    static_cast<std::streamsize>(text->size()));
    std::cout << "}\n";
    return;
  }
  std::cout << line_for(a) << '\n';
}

int usage() {
  std::cerr << "usage: vlcall --data-dir DIR [NAME [ARGS_JSON]]\n";
  return 2;
}

// A line's request, or the text that refuses it.
std::variant<std::pair<std::string, Json>, std::string> read_request(const std::string& line) {
  auto parsed = velstrand::parse_json_text(line);
  if (auto* refusal = std::get_if<velstrand::JsonRefusal>(&parsed)) {
    if (refusal->too_deep) return "malformed line: " + refusal->text;
    return std::string("malformed line: expected a JSON object");
  }
  auto& [request, duplicate] = std::get<velstrand::ParsedJson>(parsed);
  if (!request.is_object()) return std::string("malformed line: expected a JSON object");
  if (!request.contains("cmd") || !request["cmd"].is_string()) {
    return std::string("malformed line: \"cmd\" must be a string");
  }
  if (request.contains("args") && !request["args"].is_object() && !request["args"].is_null()) {
    return std::string("malformed line: \"args\" must be an object");
  }
  std::string name = request["cmd"].get<std::string>();
  if (duplicate) {
    if (duplicate->path.empty() || duplicate->path.front() != "args") {
      return "malformed line: member `" + duplicate->name + "` given twice";
    }
    duplicate->path.erase(duplicate->path.begin());
    return velstrand::duplicate_args_text(name, *duplicate);
  }
  Json args = Json::object();
  if (auto it = request.find("args"); it != request.end() && !it->is_null()) args = std::move(*it);
  return std::pair{std::move(name), std::move(args)};
}

int run_lines(velstrand::AppState& state) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto request = read_request(line);
    if (auto* problem = std::get_if<std::string>(&request)) {
      std::cout << line_for({false, Json(*problem)}) << '\n' << std::flush;
      continue;
    }
    auto& [name, args] = std::get<std::pair<std::string, Json>>(request);
    write_line(call(state, name, std::move(args)));
    std::cout << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // A core dump would hold the vault key and decrypted secrets.
  prctl(PR_SET_DUMPABLE, 0);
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
    auto parsed = velstrand::parse_json_text(argv[4]);
    std::string problem;
    if (auto* refusal = std::get_if<velstrand::JsonRefusal>(&parsed)) {
      problem = refusal->too_deep ? "malformed ARGS_JSON: " + refusal->text
                                  : "malformed ARGS_JSON: expected a JSON object";
    } else if (auto& p = std::get<velstrand::ParsedJson>(parsed); !p.value.is_object()) {
      problem = "malformed ARGS_JSON: expected a JSON object";
    } else if (p.duplicate) {
      problem = velstrand::duplicate_args_text(argv[3], *p.duplicate);
    } else {
      args = std::move(p.value);
    }
    if (!problem.empty()) {
      std::cout << line_for({false, Json(problem)}) << '\n';
      return 1;
    }
  }
  auto a = call(**state, argv[3], std::move(args));
  write_line(a);
  return a.ok ? 0 : 1;
}
