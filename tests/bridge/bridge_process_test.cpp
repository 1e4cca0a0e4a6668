// Runs the built velstrand-mcp against a line server on 127.0.0.1 and checks
// the exact bytes on both sides, standard error and the exit status.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. run_bridge copies the parent's environment from
// it.
extern char** environ;

namespace {

// Compared with the whole of standard error, final newline included, so any extra log line from
// the bridge fails the test.
constexpr std::string_view kMissingConfig =
    "velstrand-mcp: 缺少 VELSTRAND_MCP_PORT / VELSTRAND_MCP_TOKEN，退出\n";

// Loops because a pipe or socket may take only part of the data. Returns false on the first real
// error. A peer that has gone shows up here as EPIPE only because run_bridge ignores SIGPIPE for
// the whole test process, the server thread included.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // If 4 of 10 bytes were taken, the view now covers the last 6 and the next turn sends those.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A bridge that could not be started leaves both numbers at their defaults, -1 and 0, so a check
// for status 0, 1 or 2 fails.
struct Outcome {
  int status = -1;  // exit status, -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

struct RunOptions {
  // nullopt leaves the variable unset, while "" sets it to an empty value. The configuration test
  // needs both.
  std::optional<std::string> port;
  std::optional<std::string> token = std::string("T");
  std::string input;
  bool stdout_closed = false;  // the client has gone before any answer
};

// Starts the bridge on three pipes, feeds its input from a second thread and collects both outputs
// here until they end. Feeding and reading must overlap: with input larger than a pipe holds, the
// bridge would block on its full output while the test blocked on its full input.
Outcome run_bridge(const RunOptions& opt) {
  ::signal(SIGPIPE, SIG_IGN);  // the bridge may end before taking all input
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. If the bridge inherited in[1], it
  // would hold its own input open and never see the end of it.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry close-on-exec, so exactly these three descriptors survive
  // into the bridge.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The bridge must not rely on an inherited SIG_IGN for SIGPIPE.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The signal set above has no effect without this flag.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  // Settings of the surrounding shell are dropped, otherwise the cases with an absent variable
  // would pick up a real value.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("VELSTRAND_MCP_", 0) != 0) env.emplace_back(*e);
  }
  if (opt.port) env.push_back("VELSTRAND_MCP_PORT=" + *opt.port);
  if (opt.token) env.push_back("VELSTRAND_MCP_TOKEN=" + *opt.token);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not change or go away before the
  // spawn.
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string path = VELSTRAND_MCP_PATH;
  char* argv[] = {path.data(), nullptr};

  pid_t pid;
  // posix_spawn returns the error number itself and does not report through errno.
  const int spawn_error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawn_error != 0) {
    ADD_FAILURE() << "cannot start " << path;
    return {};
  }
  // This was the last read end. Closing it before any input is fed means that the bridge's first
  // write to standard output fails, whatever the timing.
  if (opt.stdout_closed) ::close(out[0]);

  // The thread closes the pipe after the last byte, which is how the bridge learns that its input
  // has ended. Holding opt by reference works because the thread is joined before this function
  // returns.
  std::thread feeder([fd = in[1], &opt] {
    write_all(fd, opt.input);
    ::close(fd);
  });

  Outcome outcome;
  std::vector<pollfd> fds;
  if (!opt.stdout_closed) fds.push_back({out[0], POLLIN, 0});
  fds.push_back({err[0], POLLIN, 0});
  // Runs until both pipes report their end. That relies on the parent having closed its own write
  // ends after the spawn.
  while (!fds.empty()) {
    // The 30 seconds start anew with each poll, so they limit a silence and not the whole run.
    // After the kill, the code below still reaps the child and joins the feeder.
    if (::poll(fds.data(), fds.size(), 30000) <= 0) {
      ADD_FAILURE() << "the bridge hangs";
      ::kill(pid, SIGKILL);
      break;
    }
    // The index moves only when an entry stays. After an erase the next entry has slid into the
    // same position.
    for (std::size_t i = 0; i < fds.size();) {
      // A hang-up sets revents even when no data is left. The read then returns 0 and the entry is
      // dropped.
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (fds[i].fd == err[0] ? outcome.err : outcome.out).append(buf, static_cast<std::size_t>(n));
        ++i;
      } else {
        ::close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Joined after the wait on purpose: once the bridge has ended, nobody holds the read end of its
  // input, so a feeder stuck on untaken input gets an error and returns.
  feeder.join();
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

// A line server on loopback that takes one connection and answers each line
// through `handler`. Results are read after stop().
class LineServer {
 public:
  // Continue waits for more lines, Close ends the connection in the normal way, and Reset makes
  // the peer's next read fail.
  enum class Then { Continue, Close, Reset };
  struct Reply {
    // Sent exactly as given. The handler supplies its own "\n", so it can also answer with nothing
    // or with several lines.
    std::string bytes;
    Then then = Then::Continue;
  };
  using Handler = std::function<Reply(int index, const std::string& line)>;

  // Binds to port 0, so the kernel picks a free port, and getsockname() reads it back for port().
  // A failure only clears ok_, which tests check before they use the server.
  explicit LineServer(Handler handler, bool dual_stack = false) : handler_(std::move(handler)) {
    if (dual_stack) {
      listener_ = ::socket(AF_INET6, SOCK_STREAM, 0);
      // With this option off, the IPv6 socket also takes connections made to 127.0.0.1.
      int off = 0;
      ::setsockopt(listener_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
      sockaddr_in6 addr{};
      addr.sin6_family = AF_INET6;
      // It has to be the wildcard address: a socket bound to ::1 would not be reachable over IPv4.
      addr.sin6_addr = in6addr_any;
      socklen_t len = sizeof addr;
      ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
      port_ = ntohs(addr.sin6_port);
    } else {
      listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
      port_ = ntohs(addr.sin_port);
    }
    // Listening starts before the thread does, so a bridge that connects early waits in the
    // backlog and is not refused.
    ok_ = ok_ && ::listen(listener_, 4) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~LineServer() { stop(); }

  bool ok() const { return ok_; }
  std::string port() const { return std::to_string(port_); }

  // Can be called twice: the second call, usually from the destructor, finds listener_ at -1. With
  // a connection open, the join waits until the peer ends it, so tests call this after run_bridge
  // has returned.
  void stop() {
    if (listener_ < 0) return;
    ::shutdown(listener_, SHUT_RDWR);  // wakes accept() when nobody came
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    listener_ = -1;
  }

  // These three fields are plain data written by the server thread. The join in stop() is what
  // makes reading them from the test well defined.
  bool accepted = false;
  bool saw_end_of_stream = false;
  std::string received;

 private:
  // Splits the byte stream into lines and asks the handler once per complete line, in order.
  // Returning early when accept() fails leaves `accepted` false, which is what a stop() without a
  // visitor produces.
  void serve() {
    const int conn = ::accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    accepted = true;
    int index = 0;
    // `received` is never trimmed, since tests compare all of it. This offset marks where the
    // first unanswered line begins.
    std::size_t line_start = 0;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(conn, buf, sizeof buf);
      if (n <= 0) {
        // Zero means that the peer closed in an orderly way. A reset gives -1 and leaves the flag
        // false.
        saw_end_of_stream = n == 0;
        break;
      }
      received.append(buf, static_cast<std::size_t>(n));
      std::size_t nl;
      Then then = Then::Continue;
      // One read may bring several lines or a part of one. With "ab\ncd", the handler gets "ab",
      // line_start becomes 3, and "cd" waits for a later read to bring its "\n".
      while (then == Then::Continue &&
             (nl = received.find('\n', line_start)) != std::string::npos) {
        // Only the "\n" is cut off, so a "\r" before it would still reach the handler.
        const Reply reply = handler_(index++, received.substr(line_start, nl - line_start));
        line_start = nl + 1;
        write_all(conn, reply.bytes);
        then = reply.then;
      }
      if (then == Then::Reset) {
        // Lingering for zero seconds makes close() send a reset in place of the normal end of
        // stream.
        linger hard{1, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      if (then != Then::Continue) break;
    }
    ::close(conn);
  }

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  bool ok_ = false;
  std::thread thread_;
};

// The index counts from 0 and the text from 1, so the first line gets "answer 1".
LineServer::Reply numbered(int index, const std::string&) {
  return {"answer " + std::to_string(index + 1) + "\n"};
}

// One newline in total, standing at the very end, means that standard error is a single complete
// line. Standard output must have stayed empty as well.
void expect_one_error_line(const Outcome& o, std::string_view needle) {
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("Error: ", 0), 0u) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.err.back(), '\n');
  EXPECT_NE(o.err.find(needle), std::string::npos) << o.err;
}

TEST(BridgeProcess, RelaysLinesByteForByte) {
  LineServer server([](int index, const std::string&) -> LineServer::Reply {
    switch (index) {
      case 0:
        return {"first\r\n"};  // "\r\n" reaches the client as "\n"
      case 1:
        return {"\n"};  // an empty answer is an empty line
      default:
        return {"answer " + std::to_string(index + 1) + "\n"};
    }
  });
  ASSERT_TRUE(server.ok());
  const std::string input =
      "{\"jsonrpc\":\"2.0\", \"method\":\"x\", \"id\":1, \"params\":{}}\n"
      "\n"
      " \t \n"
      "\r\n"
      "\xE3\x80\x80\n"  // U+3000 alone is blank too
      "hello world\n"
      "[{\"a\":1}, 2]\r\n"
      "{\"a\":1}{\"b\":2}\n"
      "\xE3\x80\x80{\"id\":2}\n"
      "{\"token\":{\"x\":1},\"z\":{\"b\":1,\"a\":[3,1]},\"A\":null}\r\r\n"
      "plain\r\r\n"
      "{\"method\":\"notifications/initialized\",\"jsonrpc\":\"2.0\"}";  // no final "\n"

  const Outcome o = run_bridge({.port = server.port(), .input = input});
  server.stop();

  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // Of the twelve input lines the four blank ones are dropped and eight arrive. One "\r" goes with
  // the "\n", so "plain\r\r\n" keeps its other "\r". After the object with the two "\r" the
  // remaining one counts as JSON whitespace and vanishes in the rewrite.
  EXPECT_EQ(server.received,
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"x\",\"params\":{},\"token\":\"T\"}\n"
            "hello world\n"
            "[{\"a\":1}, 2]\n"
            "{\"a\":1}{\"b\":2}\n"
            "\xE3\x80\x80{\"id\":2}\n"
            "{\"A\":null,\"token\":\"T\",\"z\":{\"a\":[3,1],\"b\":1}}\n"
            "plain\r\n"
            "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\",\"token\":\"T\"}\n");
  // Eight lines sent give eight answers: the two special ones, then indexes 2 to 7 as "answer 3"
  // to "answer 8".
  EXPECT_EQ(o.out,
            "first\n"
            "\n"
            "answer 3\nanswer 4\nanswer 5\nanswer 6\nanswer 7\nanswer 8\n");
  EXPECT_TRUE(server.saw_end_of_stream);
}

TEST(BridgeProcess, MissingConfigurationEndsWithStatus2) {
  LineServer server(numbered);
  ASSERT_TRUE(server.ok());
  const std::optional<std::string> absent;
  // The signed and padded ports contain the number of the live server. A parser that tolerated the
  // extra character would connect, and the check on `accepted` at the end would show it.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {absent, absent},
      {absent, "T"},
      {"", "T"},
      {"abc", "T"},
      {"0", "T"},
      {"65536", "T"},
      {"-" + server.port(), "T"},
      {" " + server.port(), "T"},
      {server.port() + " ", "T"},
      {"+", "T"},
      {server.port(), absent},
      {server.port(), ""},
      {server.port(), "\xFF"},
  };
  for (const auto& [port, token] : cases) {
    const Outcome o = run_bridge({.port = port, .token = token, .input = "{\"id\":1}\n"});
    const std::string label = port.value_or("(absent)") + " / " + token.value_or("(absent)");
    EXPECT_EQ(o.status, 2) << label;
    EXPECT_EQ(o.err, kMissingConfig) << label;
    EXPECT_EQ(o.out, "") << label;
  }
  server.stop();
  // Read after stop(). The configuration is refused before any connection is tried, in all the
  // cases above.
  EXPECT_FALSE(server.accepted);
}

TEST(BridgeProcess, RefusedConnectionEndsWithOneErrorLine) {
  // A bound socket that does not listen keeps the port ours and refuses.
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);

  // Standard input is empty: the connection comes first all the same.
  const Outcome o = run_bridge(
      {.port = std::to_string(ntohs(addr.sin_port)), .token = "secret-token", .input = ""});
  ::close(holder);
  expect_one_error_line(o, "ConnectionRefused");
  EXPECT_EQ(o.err.find("secret-token"), std::string::npos);
}

TEST(BridgeProcess, EndsWithStatus0WhenInputEndsOrServerCloses) {
  {
    LineServer server(numbered);
    const Outcome o = run_bridge({.port = server.port(), .input = ""});
    server.stop();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    // The connection is made even though there is no message to send.
    EXPECT_TRUE(server.accepted);
    EXPECT_EQ(server.received, "");
    EXPECT_TRUE(server.saw_end_of_stream);
  }
  {
    // The second message gets no answer: the server closes instead.
    LineServer server([](int index, const std::string&) -> LineServer::Reply {
      if (index == 0) return {"one\n"};
      return {"", LineServer::Then::Close};
    });
    // The bridge waits for an answer before it sends the next line. The close arrives in place of
    // the answer to "b", so "c" is never sent and the run still counts as a normal end.
    const Outcome o = run_bridge({.port = server.port(), .input = "a\nb\nc\n"});
    server.stop();
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "one\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(server.received, "a\nb\n");
  }
}

TEST(BridgeProcess, ExtraAnswerLineAnswersTheNextMessage) {
  LineServer server([](int index, const std::string&) -> LineServer::Reply {
    if (index == 0) return {"first\nsecond\n"};
    return {"third\n"};
  });
  const Outcome o = run_bridge({.port = server.port(), .input = "m1\nm2\n"});
  server.stop();
  EXPECT_EQ(o.status, 0);
  // One answer line is taken per message: "second" is already waiting when "m2" goes out, so it
  // becomes that message's answer and "third" is not printed.
  EXPECT_EQ(o.out, "first\nsecond\n");
  EXPECT_EQ(server.received, "m1\nm2\n");
}

TEST(BridgeProcess, InvalidUtf8EndsWithStatus1) {
  const std::string expected_err = "Error: InvalidData: stream did not contain valid UTF-8\n";
  {
    LineServer server(numbered);
    // The first line completes its round trip before the bad one stops the bridge, and "later" is
    // not sent either.
    const Outcome o = run_bridge({.port = server.port(), .input = "ok\n{\"a\":\"\xFF\"}\nlater\n"});
    server.stop();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, expected_err);
    EXPECT_EQ(o.out, "answer 1\n");
    EXPECT_EQ(server.received, "ok\n");  // nothing of the bad line
  }
  {
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The bad text comes from
    // the server this time, and none of it reaches standard output.
    LineServer server([](int, const std::string&) -> LineServer::Reply { return {"\xC3\x28\n"}; });
    const Outcome o = run_bridge({.port = server.port(), .input = "ok\n"});
    server.stop();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, expected_err);
    EXPECT_EQ(o.out, "");
  }
}

TEST(BridgeProcess, ResetConnectionOrClosedOutputEndsWithStatus1NotASignal) {
  {
    LineServer server([](int, const std::string&) -> LineServer::Reply {
      return {"", LineServer::Then::Reset};
    });
    const Outcome o = run_bridge({.port = server.port(), .input = "{\"id\":1}\n"});
    server.stop();
    expect_one_error_line(o, "ConnectionReset");
    EXPECT_EQ(o.signal, 0);
  }
  {
    LineServer server(numbered);
    const Outcome o =
        run_bridge({.port = server.port(), .input = "{\"id\":1}\n", .stdout_closed = true});
    server.stop();
    // With the default SIGPIPE action the write to the closed pipe would kill the bridge, and this
    // field would hold the signal number.
    EXPECT_EQ(o.signal, 0);
    expect_one_error_line(o, "BrokenPipe");
  }
}

TEST(BridgeProcess, LongLinesTravelWhole) {
  // Three MiB is far more than the 64 KiB read buffers here, so the line crosses in many partial
  // reads and writes.
  const std::string big(3 * 1024 * 1024, 'x');
  LineServer server([&big](int index, const std::string&) -> LineServer::Reply {
    return {index == 0 ? big + "\n" : "short\n"};
  });
  const Outcome o = run_bridge(
      {.port = server.port(), .input = "{\"b\":\"" + big + "\", \"a\":1}\n" + big + "\n"});
  server.stop();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // Compared inside EXPECT_TRUE so that a failure prints a size and not megabytes of text.
  EXPECT_TRUE(o.out == big + "\nshort\n") << "stdout of " << o.out.size() << " bytes";
  EXPECT_TRUE(server.received == "{\"a\":1,\"b\":\"" + big + "\",\"token\":\"T\"}\n" + big + "\n")
      << "server got " << server.received.size() << " bytes";
}

TEST(BridgeProcess, LockStepRoundTripsDoNotStall) {
  // A line and its "\n" sent apart would wait on the server's delayed
  // acknowledgement (about 40 ms each); 100 round trips take milliseconds.
  LineServer server(numbered);
  std::string input, expected;
  for (int i = 1; i <= 100; ++i) {
    input += "{\"id\":" + std::to_string(i) + "}\n";
    expected += "answer " + std::to_string(i) + "\n";
  }
  const auto start = std::chrono::steady_clock::now();
  const Outcome o = run_bridge({.port = server.port(), .input = input});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  server.stop();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, expected);
  // One 40 ms wait per round trip would add up to 4 seconds, twice this limit. The measured time
  // includes starting the process.
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(BridgeProcess, DualStackListenerOfOurOwnUserIsTrusted) {
  LineServer server(numbered, /*dual_stack=*/true);
  if (!server.ok()) GTEST_SKIP() << "no IPv6 on this machine";
  const Outcome o = run_bridge({.port = server.port(), .input = "{}\n"});
  server.stop();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "answer 1\n");
  // The token in the received line shows that the bridge accepted the owner of an IPv6 socket it
  // had reached over IPv4.
  EXPECT_EQ(server.received, "{\"token\":\"T\"}\n");
}

TEST(BridgeProcess, ServerOfAnotherUserNeverGetsTheToken) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a server as another user";
  constexpr uid_t kOther = 65534;
  // Carries two values from the child in a fixed order: the port once it listens, then the number
  // of bytes it was sent.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls here.
    ::close(report[0]);
    // The group has to change first, because after setuid() the process may no longer change it.
    if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(3);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::_exit(4);
    }
    const std::uint16_t port = ntohs(addr.sin_port);
    // Written only after listen(), so the parent's blocking read of the port also waits until the
    // server can be reached.
    if (::write(report[1], &port, sizeof port) != sizeof port) ::_exit(5);
    const int conn = ::accept(listener, nullptr, nullptr);
    std::uint64_t total = 0;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(conn, buf, sizeof buf)) > 0) total += static_cast<std::uint64_t>(n);
    if (::write(report[1], &total, sizeof total) != sizeof total) ::_exit(6);
    ::_exit(0);
  }
  ::close(report[1]);
  std::uint16_t port = 0;
  // The parent has closed its write end, so a child that dies early gives a short read here and
  // not an endless wait.
  ASSERT_EQ(::read(report[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));

  const Outcome o = run_bridge(
      {.port = std::to_string(port), .token = "secret-token", .input = "{\"id\":1}\nplain\n"});
  // Starts at a value other than 0, so an unfilled variable cannot pass as "no bytes received".
  std::uint64_t server_got = 99;
  ASSERT_EQ(::read(report[0], &server_got, sizeof server_got),
            static_cast<ssize_t>(sizeof server_got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  expect_one_error_line(o, "PermissionDenied");
  EXPECT_NE(o.err.find("uid 65534"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("secret-token"), std::string::npos);
  // Nothing at all was sent, not even the plain line that would carry no token.
  EXPECT_EQ(server_got, 0u);
}

}  // namespace
