// A vlcall process that is killed with SIGKILL in the middle of a series of
// writes loses nothing it has answered and leaves a sound database: every
// round pipelines a few hundred upserts and inserts into one vlcall, kills
// it after a random number of answers, and the next round starts a fresh
// process on the same folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "support/test_support.h"

namespace velstrand::testing {
namespace {

// One vlcall child with its standard input and output as pipes.
class Vlcall {
 public:
  explicit Vlcall(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(VLCALL_PATH));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(VLCALL_PATH, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  Vlcall(const Vlcall&) = delete;
  Vlcall& operator=(const Vlcall&) = delete;
  ~Vlcall() {
    close_stdin();
    if (stdout_ >= 0) ::close(stdout_);
    if (pid_ > 0) wait();
  }

  bool started() const { return pid_ > 0; }

  bool send(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t n = ::write(stdin_, rest.data(), rest.size());
      if (n < 0) return false;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void close_stdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  // The next answer line, or none at the end of the output.
  std::optional<std::string> read_line() {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      char chunk[4096];
      ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  void kill_now() { ::kill(pid_, SIGKILL); }

  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

Json call_once(const std::string& dir, const std::string& name, const Json& args) {
  Vlcall child({"--data-dir", dir, name, args.dump()});
  EXPECT_TRUE(child.started());
  auto line = child.read_line();
  child.wait();
  if (!line) return Json();
  return Json::parse(*line);
}

TEST(KillReliability, AnsweredWritesSurviveSigkillAndTheDatabaseStaysSound) {
  // The writer meets a closed pipe once the child is gone.
  ::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  const std::string data_dir = dir.path().string();
  std::mt19937 random(20260605);

  std::map<std::string, std::string> answered_keys;  // key -> value
  std::set<std::string> answered_claims;             // claim ids
  int64_t last_answered_counter = -1;
  int64_t counter = 0;
  int kills = 0;

  constexpr int kRounds = 8;
  constexpr int kRequests = 400;
  for (int round = 0; round < kRounds; ++round) {
    Vlcall child({"--data-dir", data_dir});
    ASSERT_TRUE(child.started());

    // Which request each answer belongs to: answers come in request order.
    struct Request {
      enum Kind { UniqueKey, Counter, Claim } kind;
      std::string key;
      std::string value;
    };
    std::vector<Request> requests;
    std::string lines;
    for (int i = 0; i < kRequests; ++i) {
      Json line;
      switch (i % 3) {
        case 0: {
          std::string key = "r" + std::to_string(round) + "-k" + std::to_string(i);
          std::string value = "value " + std::to_string(i);
          line = {{"cmd", "set_config"}, {"args", {{"key", key}, {"value", value}}}};
          requests.push_back({Request::UniqueKey, key, value});
          break;
        }
        case 1: {
          std::string value = std::to_string(++counter);
          line = {{"cmd", "set_config"}, {"args", {{"key", "counter"}, {"value", value}}}};
          requests.push_back({Request::Counter, "counter", value});
          break;
        }
        default: {
          Json input = {{"storeId", "store-" + std::to_string(round)},
                        {"claimType", "lost"},
                        {"quantity", i},
                        {"unitCost", 1.5},
                        {"evidence", std::string(512, 'e')}};
          line = {{"cmd", "create_claim"}, {"args", {{"input", input}}}};
          requests.push_back({Request::Claim, "", ""});
          break;
        }
      }
      lines += line.dump() + "\n";
    }
    // The writer runs ahead of the answers, so the process is always busy
    // with a write when it is killed.
    std::thread writer([&] { child.send(lines); });

    const int kill_after = std::uniform_int_distribution<int>(1, kRequests - 50)(random);
    for (int i = 0; i < kill_after; ++i) {
      auto line = child.read_line();
      ASSERT_TRUE(line) << "round " << round << " ended after " << i << " answers";
      Json answer = Json::parse(*line);
      ASSERT_TRUE(answer.contains("ok")) << *line;
      const auto& req = requests[static_cast<size_t>(i)];
      switch (req.kind) {
        case Request::UniqueKey:
          answered_keys[req.key] = req.value;
          break;
        case Request::Counter:
          last_answered_counter = std::stoll(req.value);
          break;
        case Request::Claim:
          answered_claims.insert(answer["ok"].get<std::string>());
          break;
      }
    }
    child.kill_now();
    int status = child.wait();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
    writer.join();
  }
  EXPECT_EQ(kills, kRounds) << "a process ended before it was killed";

  EXPECT_EQ(call_once(data_dir, "db_integrity_check", Json::object()), Json({{"ok", "ok"}}));

  Json config = call_once(data_dir, "get_all_config", Json::object());
  ASSERT_TRUE(config.contains("ok")) << config.dump();
  std::map<std::string, std::string> stored;
  for (const auto& entry : config["ok"]) stored[entry["key"]] = entry["value"];
  for (const auto& [key, value] : answered_keys) {
    auto it = stored.find(key);
    ASSERT_NE(it, stored.end()) << "answered write lost: " << key;
    EXPECT_EQ(it->second, value) << key;
  }
  ASSERT_TRUE(stored.contains("counter"));
  EXPECT_GE(std::stoll(stored["counter"]), last_answered_counter);

  Json claims = call_once(data_dir, "list_claims", Json::object());
  ASSERT_TRUE(claims.contains("ok")) << claims.dump();
  std::set<std::string> stored_claims;
  for (const auto& c : claims["ok"]) stored_claims.insert(c["id"].get<std::string>());
  for (const auto& id : answered_claims) {
    EXPECT_TRUE(stored_claims.contains(id)) << "answered claim lost: " << id;
  }
  EXPECT_FALSE(answered_keys.empty());
  EXPECT_FALSE(answered_claims.empty());
}

}  // namespace
}  // namespace velstrand::testing
