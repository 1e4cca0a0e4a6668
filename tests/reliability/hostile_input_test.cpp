// vlcall fed hostile input: deeply nested arguments, members given twice, and
// a process whose memory must not end up in a core dump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.h"

namespace {

namespace fs = std::filesystem;
using velstrand::Json;

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
};

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/vl-hostile-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // Just the path is set here; no folder is made, so vlcall() starts the program on a data
    // folder that does not exist yet.
    data_ = dir_ / "data";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs vlcall on the test's data folder with `input` as its standard input.
  Outcome vlcall(const std::vector<std::string>& args, const std::string& input = "") {
    // Plain files instead of pipes: the parent can hand over input of any size and wait for the
    // child before it reads, with no full pipe on which the two could block each other.
    const fs::path in = dir_ / "stdin", out = dir_ / "stdout";
    // The unnamed stream closes at the end of this statement, so the whole input is on disk before
    // the fork.
    std::ofstream(in, std::ios::binary) << input;
    pid_t pid = ::fork();
    if (pid == 0) {
      int i = ::open(in.c_str(), O_RDONLY),
          o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(i, STDIN_FILENO);
      ::dup2(o, STDOUT_FILENO);
      std::vector<std::string> all = {VLCALL_PATH, "--data-dir", data_.string()};
      all.insert(all.end(), args.begin(), args.end());
      // argv points into the strings of `all`, which therefore must not change or go away before
      // execv.
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(VLCALL_PATH, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome result;
    // A crash stays distinct from a refusal: a stack overflow ending in SIGSEGV (11) gives 139,
    // where a refused command gives 1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    result.out = text.str();
    return result;
  }

  fs::path dir_, data_;
};

// Depth 2 gives {"input":[[]]}. The text is 2 * depth + 10 bytes long, so 60000 levels make 120010
// bytes, under the 131072 that one argument may hold.
std::string nested_args(std::size_t depth) {
  return R"({"input":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST_F(HostileInput, DeeplyNestedArgumentsAreRefusedNotCrashedOn) {
  // One program argument holds at most 128 KiB; a line has no such limit.
  auto single = vlcall({"get_config", nested_args(60000)});
  EXPECT_EQ(single.status, 1);
  EXPECT_EQ(single.out, R"({"err":"malformed ARGS_JSON: JSON nested deeper than 512 levels"})"
                        "\n");

  // At 100000 levels the arguments are 200010 bytes, more than one program argument could carry.
  // The well-formed second line shows that the same process goes on answering after the refusal.
  auto lines = vlcall({}, R"({"cmd":"get_config","args":)" + nested_args(100000) + "}\n" +
                              R"({"cmd":"get_config","args":{"key":"language"}})"
                              "\n");
  // A refused line does not change the exit status, unlike a refused single command, which ends
  // with 1.
  EXPECT_EQ(lines.status, 0);
  EXPECT_EQ(lines.out, R"({"err":"malformed line: JSON nested deeper than 512 levels"})"
                       "\n"
                       R"({"ok":"zh-CN"})"
                       "\n");
}

TEST_F(HostileInput, MembersGivenTwiceAreRefusedWithTheReadersText) {
  struct Case {
    std::string command;
    std::string args;
    std::string refusal;
  };
  // The arguments are raw text because a built Json object could not hold the same member twice.
  // The cases cover a repeat next to the first, one with other members between, and one outside
  // `input`.
  const Case cases[] = {
      {"check_listing_compliance", R"({"input":{"title":"best seller","title":"ok"}})",
       "invalid args `input` for command `check_listing_compliance`: duplicate field `title`"},
      {"save_listing_draft",
       R"({"input":{"storeId":"s1","productName":"p","targetLocale":"en-US","storeId":"s2"}})",
       "invalid args `input` for command `save_listing_draft`: duplicate field `storeId`"},
      {"set_config", R"({"key":"theme","value":"dark","key":"language"})",
       "invalid args `key` for command `set_config`: duplicate field `key`"},
  };
  for (const auto& c : cases) {
    auto single = vlcall({c.command, c.args});
    EXPECT_EQ(single.status, 1) << c.command;
    // The outer parentheses keep the comma inside the braces from splitting the macro's argument.
    EXPECT_EQ(single.out, (Json{{"err", c.refusal}}.dump() + "\n")) << c.command;
    auto line = vlcall({}, R"({"cmd":")" + c.command + R"(","args":)" + c.args + "}\n");
    EXPECT_EQ(line.out, (Json{{"err", c.refusal}}.dump() + "\n")) << c.command;
  }
  // Nothing was written by the refused calls.
  EXPECT_EQ(vlcall({"get_config", R"({"key":"theme"})"}).out, R"({"ok":"light"})"
                                                              "\n");
  EXPECT_EQ(vlcall({"list_listing_drafts", "{}"}).out, R"({"ok":[]})"
                                                       "\n");
}

// With core dumps off the kernel gives the files of the process's /proc
// folder to root, so an unprivileged user cannot read its memory either.
TEST_F(HostileInput, VlcallRunsWithCoreDumpsOff) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start vlcall as another user";
  fs::create_directories(data_);
  // mkdtemp makes the folder with mode 0700, which would keep user 65534 from reaching the data
  // folder inside it.
  fs::permissions(dir_, fs::perms::all);
  ASSERT_EQ(::chown(data_.c_str(), 65534, 65534), 0);
  // Pipes here, unlike in vlcall(): the open write end keeps the process waiting for another line,
  // so it is still alive when its /proc entry is looked at.
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(in[1]);
    ::close(out[0]);
    // The group goes first, since after setuid the process no longer has the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    ::execl(VLCALL_PATH, VLCALL_PATH, "--data-dir", data_.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // Once vlcall has answered a line, it is past the start of main.
  const std::string line = R"({"cmd":"get_config","args":{"key":"language"}})"
                           "\n";
  ASSERT_EQ(::write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  std::string answer;
  // Reading stops at the newline or at the end of the output, so a child that failed to start
  // gives an empty answer instead of a hang.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') answer += c;
  EXPECT_EQ(answer, R"({"ok":"zh-CN"})");
  struct stat st {};
  const std::string proc = "/proc/" + std::to_string(pid) + "/mem";
  ASSERT_EQ(::stat(proc.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u) << "vlcall's /proc entry stayed with its own user: core dumps are on";
  ::close(in[1]);
  ::close(out[0]);
  // Closing the input above is what lets vlcall end; with it open, waitpid would block.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
