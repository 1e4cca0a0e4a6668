// Round-trip benchmark of velstrand-mcp against socat: a client writes one
// line, waits for its answer and only then writes the next, through the relay
// under test to a line echo server on loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The text for errno follows the caller's words, and the process ends with status 1, so a failed
// run prints no figures.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bridge_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// A pipe or socket may take only part of the data, so the loop moves on by what was taken and
// tries again after EINTR. A size of 0 succeeds without a write.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Answers every line with the same line, one connection after the other.
void serve_echo(int listener) {
  // One connection at a time is enough because measure() waits for its relay to exit before the
  // next one starts. The loop ends only when accept fails.
  for (;;) {
    const int conn = ::accept(listener, nullptr, nullptr);
    if (conn < 0) return;
    std::string pending;
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(conn, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      // Everything up to the last newline goes back in one piece, and the rest waits for more
      // input. With "a\nbc" pending, end is 1, so two bytes are echoed and "bc" stays.
      const std::size_t end = pending.rfind('\n');
      if (end == std::string::npos) continue;
      if (!write_all(conn, pending.data(), end + 1)) break;
      pending.erase(0, end + 1);
    }
    ::close(conn);
  }
}

// Runs `argv` with the given extra environment and returns the seconds that
// `count` lock-step round trips took.
double measure(const std::vector<std::string>& argv, const std::vector<std::string>& env_extra,
               int count) {
  int to_child[2], from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // If the child kept this write end of its own input, it would not see end of file when the
  // parent closes its copy, and the waitpid below could block.
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);

  // The extra variables come before the inherited ones, so a lookup that scans from the front
  // finds them first when a name occurs twice.
  std::vector<std::string> env_strings(env_extra);
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> envp, args;
  // The pointers refer into the strings, so the vector is filled completely first and must not
  // change until the spawn has happened.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy(argv);
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  pid_t pid;
  // The PATH search applies only to a name without a slash, so "socat" and a path given with
  // --bridge both work.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    die("cannot start " + argv[0]);
  }
  // The child holds its own pipe ends now. The parent must drop its copy of from_child[1], or the
  // draining loop below would never reach end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);

  std::string answer;
  char buf[8192];
  // The clock starts after the spawn, but whatever start-up the relay still has to do counts
  // towards the first trip.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const std::string line =
        R"({"jsonrpc":"2.0","id":)" + std::to_string(i) +
        R"(,"method":"tools/call","params":{"name":"list_stores","arguments":{}}})"
        "\n";
    if (!write_all(to_child[1], line.data(), line.size())) die("write to " + argv[0]);
    answer.clear();
    // An answer may arrive in several reads. With only one request outstanding, a newline as the
    // last byte means it is complete.
    while (answer.empty() || answer.back() != '\n') {
      const ssize_t n = ::read(from_child[0], buf, sizeof buf);
      if (n <= 0) die("no answer from " + argv[0]);
      answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Taken before the pipes are closed, so the relay's shutdown is not measured.
  const auto elapsed = std::chrono::steady_clock::now() - start;

  ::close(to_child[1]);
  // Closing its input tells the relay to finish. Reading until end of file keeps it from blocking
  // on a full pipe before it is reaped.
  while (::read(from_child[0], buf, sizeof buf) > 0) {
  }
  ::close(from_child[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string bridge;
  int count = 10000;
  int rounds = 3;
  // Options are read in pairs: a last option without a value is ignored, and so is an unknown
  // pair. Text that atoi reads as 0 fails the range check below.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--bridge") bridge = argv[i + 1];
    if (opt == "--count") count = std::atoi(argv[i + 1]);
    if (opt == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  if (bridge.empty() || count <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s --bridge PATH [--count N] [--rounds R]\n", argv[0]);
    return 2;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the kernel picks a free one, and getsockname then writes it into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    die("echo server");
  }
  const std::string port = std::to_string(ntohs(addr.sin_port));
  // The socket already listens here, so a relay may connect before the thread reaches accept.
  std::thread(serve_echo, listener).detach();

  const std::vector<std::string> bridge_argv{bridge};
  const std::vector<std::string> bridge_env{"VELSTRAND_MCP_PORT=" + port,
                                            "VELSTRAND_MCP_TOKEN=bench-token"};
  const std::vector<std::string> socat_argv{"socat", "STDIO", "TCP:127.0.0.1:" + port};

  // Alternate the two so that both see the same machine load; keep the best.
  double best_bridge = 1e9, best_socat = 1e9;
  for (int r = 0; r < rounds; ++r) {
    best_bridge = std::min(best_bridge, measure(bridge_argv, bridge_env, count));
    best_socat = std::min(best_socat, measure(socat_argv, {}, count));
  }
  std::printf("round trips: %d (best of %d runs)\n", count, rounds);
  // Seconds become microseconds per trip: 0.25 s for 10000 trips gives 25.0 us.
  std::printf("velstrand-mcp: %.3f s, %.1f us per round trip\n", best_bridge,
              best_bridge / count * 1e6);
  std::printf("socat:         %.3f s, %.1f us per round trip\n", best_socat,
              best_socat / count * 1e6);
  std::printf("ratio velstrand-mcp / socat: %.3f (target at most 1.1)\n", best_bridge / best_socat);
  return 0;
}
