// The real vlcall under faults. A process that is killed with SIGKILL in the
// middle of a series of writes loses nothing it has answered and leaves a
// sound database: every round pipelines a few hundred upserts and inserts
// into one vlcall, kills it after a random number of answers, and the next
// round starts a fresh process on the same folder. Backups killed or on a
// full volume, a restore on a full volume, a full data volume, processes
// started together on a fresh folder and an install secret that cannot be
// read follow.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "support/test_support.h"

namespace velstrand::testing {
namespace {

namespace fs = std::filesystem;

// One vlcall child with its standard input and output as pipes.
class Vlcall {
 public:
  // O_CLOEXEC drops the pipe ends at exec, while the copies dup2 makes on 0 and 1 stay open.
  // Without it the child would keep the write end of its own input and not see that input end. If
  // a pipe or the fork fails, pid_ stays or becomes -1 and started() answers false.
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
  // A copy would close the same descriptors and wait for the same process a second time.
  Vlcall(const Vlcall&) = delete;
  Vlcall& operator=(const Vlcall&) = delete;
  // Both pipes close before the wait: a child waiting for input sees its end, and one blocked on
  // writing answers gets an error, so neither keeps the wait from returning.
  ~Vlcall() {
    close_stdin();
    if (stdout_ >= 0) ::close(stdout_);
    if (pid_ > 0) wait();
  }

  // True once the fork worked. A failed execv shows up later, as an end of output and exit status
  // 127.
  bool started() const { return pid_ > 0; }

  // Loops because write may take just a part of the text. It blocks while the pipe is full, so
  // large batches are sent from a thread of their own. False means a failed write, as when the
  // child is gone; that needs SIGPIPE ignored, or the signal would end the test program.
  bool send(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t n = ::write(stdin_, rest.data(), rest.size());
      if (n < 0) return false;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Resetting to -1 lets the destructor call this again after a test has closed the input itself.
  void close_stdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  // The next answer line, or none at the end of the output.
  std::optional<std::string> read_line() {
    // One read can bring several lines or half of one. What follows the newline stays in buffer_
    // for the next call; a last line without a newline is dropped when the output ends.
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

  // SIGKILL cannot be caught, so no cleanup of vlcall runs. The process still has to be collected
  // with wait().
  void kill_now() { ::kill(pid_, SIGKILL); }

  // Returns the raw wait status, to be read with WIFEXITED and its relatives. Clearing pid_ keeps
  // the destructor from waiting again.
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

// Runs a single command in a fresh process and returns its first answer line, or a default Json if
// the output ended without one. The input is still open during the wait, so this suits commands
// given as arguments, which end without reading it.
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
  // A fixed seed gives the same series of kill points on every run.
  std::mt19937 random(20260605);

  // These hold just the writes whose answer was read here. A write that was still unanswered may
  // or may not be stored after the kill, and the checks at the end allow both.
  std::map<std::string, std::string> answered_keys;  // key -> value
  std::set<std::string> answered_claims;             // claim ids
  int64_t last_answered_counter = -1;
  // Goes on rising across the rounds, so a larger stored value means a later write.
  int64_t counter = 0;
  int kills = 0;

  constexpr int kRounds = 8;
  constexpr int kRequests = 400;
  for (int round = 0; round < kRounds; ++round) {
    Vlcall child({"--data-dir", data_dir});
    ASSERT_TRUE(child.started());

    // Which request each answer belongs to: answers come in request order.
    struct Request {
      // The three kinds take turns by i % 3: new rows under distinct keys, repeated updates of one
      // row, and inserts whose id is known from the answer alone. A round of 400 has 134, 133 and
      // 133 of them.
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
          // Round and index together make the key unique, such as r2-k9, so no later round
          // overwrites a value that is checked at the end.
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
          // The claim id is made by vlcall and arrives with the answer, so there is nothing to
          // note down yet.
          requests.push_back({Request::Claim, "", ""});
          break;
        }
      }
      lines += line.dump() + "\n";
    }
    // The writer runs ahead of the answers, so the process is always busy
    // with a write when it is killed.
    std::thread writer([&] { child.send(lines); });

    // Between 1 and 350, so at least 50 answers are still unread when the kill comes.
    const int kill_after = std::uniform_int_distribution<int>(1, kRequests - 50)(random);
    for (int i = 0; i < kill_after; ++i) {
      auto line = child.read_line();
      ASSERT_TRUE(line) << "round " << round << " ended after " << i << " answers";
      Json answer = Json::parse(*line);
      ASSERT_TRUE(answer.contains("ok")) << *line;
      // The i-th answer belongs to the i-th request, which is what links a bare answer to its key
      // and value.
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
    // The kill has to come before the join: the writer may be blocked on a full pipe, and it is
    // the death of the child that closes the read end and makes its write fail.
    child.kill_now();
    int status = child.wait();
    // A child that ended by itself is not counted, so the total then falls short of kRounds.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
    writer.join();
  }
  EXPECT_EQ(kills, kRounds) << "a process ended before it was killed";

  // This start is the first after the last kill, so it also has to open the database as that kill
  // left it.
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
  // At least, not equal: if the last answer read was for 50 and vlcall had already stored 57 when
  // it died, 57 is right. A stored 49 would mean an answered write was lost.
  EXPECT_GE(std::stoll(stored["counter"]), last_answered_counter);

  Json claims = call_once(data_dir, "list_claims", Json::object());
  ASSERT_TRUE(claims.contains("ok")) << claims.dump();
  std::set<std::string> stored_claims;
  for (const auto& c : claims["ok"]) stored_claims.insert(c["id"].get<std::string>());
  // The check runs one way. The database may hold more claims than were answered, but not fewer.
  for (const auto& id : answered_claims) {
    EXPECT_TRUE(stored_claims.contains(id)) << "answered claim lost: " << id;
  }
  // With empty collections the loops above would pass without checking anything.
  EXPECT_FALSE(answered_keys.empty());
  EXPECT_FALSE(answered_claims.empty());
}

// ---- faults beyond a kill: a process's output and exit status ----

struct Finished {
  // The raw wait status, not the exit code; it stays -1 if the pipes could not be made.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs vlcall to its end; `uid` >= 0 runs it as that user and group.
Finished run_vlcall(const std::vector<std::string>& args, int uid = -1) {
  int out[2], err[2];
  Finished f;
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return f;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Groups, then gid, then uid: once the user is dropped, the process may no longer change the
    // other two. Exit code 126 tells this failure from a failed execv, which gives 127.
    if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VLCALL_PATH));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VLCALL_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Both outputs are drained at the same time. If they were read one after the other, the child
  // could fill the second pipe and block while the parent waits for the first to end.
  std::thread drain_err([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) f.err.append(buf, n);
  });
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) f.out.append(buf, n);
  // After the join no other thread touches f.err, so it can be returned. Both pipes have ended by
  // now, so the wait below does not hold up a child that still has output to write.
  drain_err.join();
  ::close(out[0]);
  ::close(err[0]);
  ::waitpid(pid, &f.status, 0);
  return f;
}

// -1 stands for any end other than a normal exit. It also covers a run that never started: a
// status of -1 has its low seven bits set (127), which WIFEXITED does not accept as an exit.
int exit_code(const Finished& f) { return WIFEXITED(f.status) ? WEXITSTATUS(f.status) : -1; }

// A file that is missing or cannot be opened gives an empty string, so comparing with known
// non-empty bytes also notices that the file is gone.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code a missing folder gives an empty list instead of an exception.
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename());
  // The order of a directory listing is not defined; sorting makes two lists comparable with ==.
  std::sort(out.begin(), out.end());
  return out;
}

// Names that are plaintext snapshots or partial backups.
std::vector<std::string> work_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& n : names_in(dir)) {
    // The snapshot mark may stand anywhere in the name, so files named after a snapshot with
    // something added count too. The backup mark has to be the end of the name.
    if (n.find(".snap.tmp") != std::string::npos || n.ends_with(".vlbak.tmp")) out.push_back(n);
  }
  return out;
}

// A folder with some hundred kilobytes of data, so that a backup takes a
// while.
void fill_with_claims(const std::string& data_dir, int count) {
  // By the time this returns, the child has been waited for by its destructor, so no process of
  // this function still has the database open.
  Vlcall child({"--data-dir", data_dir});
  std::string lines;
  for (int i = 0; i < count; ++i) {
    // 2048 letters for each claim, with the letter changing from one to the next and starting over
    // after 26.
    Json input = {{"storeId", "store-fill"},
                  {"claimType", "lost"},
                  {"quantity", i},
                  {"unitCost", 1.5},
                  {"evidence", std::string(2048, 'a' + i % 26)}};
    lines += Json{{"cmd", "create_claim"}, {"args", {{"input", input}}}}.dump() + "\n";
  }
  // Sending and reading have to overlap: 400 claims are over 800 KB of input, and with nobody
  // reading answers both pipes could fill and stop both sides. The input is closed by the same
  // thread, after its last write.
  std::thread writer([&] {
    child.send(lines);
    child.close_stdin();
  });
  for (int i = 0; i < count; ++i) {
    auto line = child.read_line();
    ASSERT_TRUE(line);
    ASSERT_TRUE(Json::parse(*line).contains("ok")) << *line;
  }
  writer.join();
}

// Watches a folder for files being created or written.
class FolderWatch {
 public:
  // The kernel queues events from this point on, so the watch has to exist before the process that
  // it observes is started.
  explicit FolderWatch(const fs::path& dir) : fd_(::inotify_init1(IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MODIFY);
  }
  ~FolderWatch() { ::close(fd_); }
  // Waits (up to `ms`) for an event of `mask` on a name holding `part`.
  bool wait_for(uint32_t mask, std::string_view part, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Events are read in place through a cast, so the buffer needs the alignment of inotify_event.
    alignas(inotify_event) char buf[8192];
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      // Waiting in slices of 20 ms brings the loop back to its deadline check even when nothing
      // happens in the folder.
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::read(fd_, buf, sizeof buf);
      // A single read can return several events of different length: a fixed header followed by
      // e->len bytes of name, which is why the step adds both.
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buf + at);
        // One shared bit of the mask is enough, and an empty `part` matches any name. Events with
        // len 0 carry no name and are passed over. A match drops the events that remain in the
        // buffer.
        if ((e->mask & mask) && e->len > 0 &&
            std::string_view(e->name).find(part) != std::string_view::npos) {
          return true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return false;
  }

 private:
  int fd_;
};

TEST(BackupReliability, KilledBackupOverAnExistingNameLeavesTheOldOneAndNoPlaintext) {
  ::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  const std::string data_dir = dir.path().string();
  const fs::path backups = dir.path() / "backups";
  fill_with_claims(data_dir, 400);
  Finished first = run_vlcall({"--data-dir", data_dir, "backup_database", R"({"name":"keep"})"});
  ASSERT_EQ(exit_code(first), 0) << first.out << first.err;
  const std::string kept = file_bytes(backups / "keep.vlbak");
  // The evidence of 400 claims is 400 * 2048 = 819200 bytes, exactly this bound. The check also
  // rules out an empty string from a missing file, which would make the later comparisons
  // worthless.
  ASSERT_GT(kept.size(), 800u * 1024);

  // Killed as the first file appears in the backup folder, at the first
  // write to a backup file there, and as the snapshot is made.
  struct Moment {
    const char* label;
    fs::path folder;
    uint32_t mask;
    const char* part;  // of the file's name
  };
  const Moment moments[] = {
      {"first file in the backup folder", backups, IN_CREATE, ""},
      {"first write to a backup file", backups, IN_MODIFY, ".vlbak"},
      {"snapshot created", dir.path(), IN_CREATE, ".snap.tmp"},
      {"snapshot written", dir.path(), IN_MODIFY, ".snap.tmp"},
  };
  for (const auto& m : moments) {
    // Set up before the child starts, or its first file could appear unseen. A new watch for each
    // moment also starts without events left from the previous one.
    FolderWatch watch(m.folder);
    Vlcall child({"--data-dir", data_dir, "backup_database", R"({"name":"keep"})"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(watch.wait_for(m.mask, m.part, 60000)) << m.label;
    child.kill_now();
    int status = child.wait();
    // If the backup was quicker than the kill, the test fails here instead of passing without
    // having interrupted anything.
    ASSERT_TRUE(WIFSIGNALED(status)) << m.label << ": the backup ended before the kill";

    // Compared inside EXPECT_TRUE so that a failure prints the label and not hundreds of kilobytes
    // of file contents.
    EXPECT_TRUE(file_bytes(backups / "keep.vlbak") == kept) << m.label << ": old backup changed";
    Json listed = call_once(data_dir, "list_backups", Json::object());
    // Exactly one entry: whatever partial file the kill left must not show up as a backup.
    ASSERT_EQ(listed["ok"].size(), 1u) << m.label << listed.dump();
    EXPECT_EQ(listed["ok"][0]["name"], "keep.vlbak");
    EXPECT_EQ(listed["ok"][0]["sizeBytes"], kept.size());
    // The plaintext never reaches the backup folder.
    for (const auto& n : names_in(backups)) {
      EXPECT_EQ(n.find(".snap.tmp"), std::string::npos) << m.label << " " << n;
    }
  }

  // The next backup sweeps what the killed ones left, and restores.
  Finished again = run_vlcall({"--data-dir", data_dir, "backup_database", R"({"name":"keep"})"});
  ASSERT_EQ(exit_code(again), 0) << again.out << again.err;
  // Both folders are checked, since the snapshot is made in the data folder and the partial backup
  // in the backup folder.
  EXPECT_EQ(work_files(dir.path()), std::vector<std::string>{});
  EXPECT_EQ(work_files(backups), std::vector<std::string>{});
  Json restored =
      call_once(data_dir, "restore_database", {{"backupPath", (backups / "keep.vlbak").string()}});
  EXPECT_TRUE(restored.contains("ok")) << restored.dump();
}

// A small file system of our own; tests that need one skip without root.
class SmallVolume {
 public:
  explicit SmallVolume(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at_);
    std::string options = std::string("size=") + size + ",mode=0700";
    // Mounting needs privileges. A failure is just recorded, and the tests ask mounted() and skip.
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallVolume() {
    // MNT_DETACH takes the mount out of the tree even if something still uses it. The volume is
    // declared after the TempDir in the tests, so it is destroyed first and the folder is
    // unmounted before it is removed.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Fills the volume up to its last `leave` bytes with a file; answers its path.
  fs::path fill(size_t leave) {
    const fs::path filler = at_ / "filler";
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string block(4096, 'f');
    for (;;) {
      struct statvfs vs {};
      ::fstatvfs(fd, &vs);
      // Free space is asked for again before each block of 4096 bytes. With `leave` at 65536,
      // writing goes on until 65536 bytes or fewer are free.
      if (vs.f_bavail * vs.f_frsize <= leave) break;
      // A volume that is full before the limit is reached ends the loop as well.
      if (::write(fd, block.data(), block.size()) <= 0) break;
    }
    ::close(fd);
    return filler;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST(BackupReliability, FullVolumeDuringABackupKeepsTheOldOneAndListsNoPartialFile) {
  TempDir dir;
  SmallVolume volume(dir.path() / "small", "4m");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  // The data folder lies outside the small volume, so it is the backup that runs out of space and
  // not the database.
  const std::string data_dir = (dir.path() / "data").string();
  const fs::path backups = dir.path() / "small";
  ASSERT_TRUE(call_once(data_dir, "set_backup_dir", {{"dir", backups.string()}}).contains("ok"));
  // Made while the database has no claims yet, so it fits easily and leaves something worth
  // protecting.
  Finished first = run_vlcall({"--data-dir", data_dir, "backup_database", R"({"name":"keep"})"});
  ASSERT_EQ(exit_code(first), 0) << first.out << first.err;
  const std::string kept = file_bytes(backups / "keep.vlbak");

  fill_with_claims(data_dir, 600);  // the new backup needs more than is left
  // Half the size of the old backup is left free, while the new one has to hold 600 claims with
  // 1228800 bytes of evidence.
  volume.fill(kept.size() / 2);
  Finished full = run_vlcall({"--data-dir", data_dir, "backup_database", R"({"name":"keep"})"});
  EXPECT_EQ(exit_code(full), 1);
  EXPECT_EQ(full.out, R"({"err":{"code":"IO_ERROR","message":"IO 错误: No space left on device"}})"
                      "\n");
  EXPECT_TRUE(file_bytes(backups / "keep.vlbak") == kept) << "old backup changed";
  EXPECT_EQ(work_files(backups), std::vector<std::string>{});
  // The snapshot in the data folder has to go as well when the backup fails, although that folder
  // has space enough.
  EXPECT_TRUE(work_files(data_dir).empty());
  Json listed = call_once(data_dir, "list_backups", Json::object());
  ASSERT_EQ(listed["ok"].size(), 1u) << listed.dump();
  EXPECT_EQ(listed["ok"][0]["sizeBytes"], kept.size());
}

TEST(RestoreReliability, AFullDataVolumeKeepsAnEarlierStagedRestoreAndLeavesNoPartialFile) {
  TempDir dir;
  SmallVolume volume(dir.path() / "small", "8m");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  // The reverse of the backup test: the data folder is on the small volume and the backups are
  // outside, so staging the restore is what fails.
  const fs::path data = dir.path() / "small" / "data";
  const std::string data_dir = data.string();
  const fs::path backups = dir.path() / "backups";
  ASSERT_TRUE(call_once(data_dir, "set_backup_dir", {{"dir", backups.string()}}).contains("ok"));
  // Taken before any claim exists, while the second backup holds 600. The number of claims at the
  // end therefore tells which of the two was restored.
  ASSERT_TRUE(call_once(data_dir, "backup_database", {{"name", "early"}}).contains("ok"));
  fill_with_claims(data_dir, 600);
  ASSERT_TRUE(call_once(data_dir, "backup_database", {{"name", "late"}}).contains("ok"));

  // Both restores in one process: every start takes a staged restore over.
  Vlcall child({"--data-dir", data_dir});
  ASSERT_TRUE(child.started());
  auto restore = [&](const char* name) {
    Json line = {{"cmd", "restore_database"},
                 {"args", {{"backupPath", (backups / name).string()}}}};
    child.send(line.dump() + "\n");
    auto answer = child.read_line();
    return answer ? Json::parse(*answer) : Json();
  };
  const fs::path staged = data / "restore-staging.db";
  ASSERT_EQ(restore("early.vlbak"), Json({{"ok", staged.string()}}));
  const std::string earlier = file_bytes(staged);
  // The folder's names before the failed restore. The filler lies one level up, so it does not
  // appear among them.
  const std::vector<std::string> names = names_in(data);

  const fs::path filler = volume.fill(64 * 1024);
  // The backup has to be larger than 262144 bytes, four times the space left, or the restore below
  // might succeed and prove nothing.
  ASSERT_GT(fs::file_size(backups / "late.vlbak"), 4 * 64 * 1024u);
  EXPECT_EQ(
      restore("late.vlbak"),
      Json::parse(R"({"err":{"code":"IO_ERROR","message":"IO 错误: No space left on device"}})"));
  EXPECT_TRUE(file_bytes(staged) == earlier) << "the earlier staged restore changed";
  EXPECT_EQ(names_in(data), names);
  child.close_stdin();
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);

  // The next start takes the earlier restore over: no claims yet.
  fs::remove(filler);
  // Taking over a staged restore happens at start, so a new process is needed to see its effect.
  Json claims = call_once(data_dir, "list_claims", Json::object());
  ASSERT_TRUE(claims.contains("ok")) << claims.dump();
  EXPECT_EQ(claims["ok"].size(), 0u);
}

TEST(DatabaseReliability, WritesFailOnAFullVolumeAndResumeOnceSpaceIsFreed) {
  TempDir dir;
  SmallVolume volume(dir.path() / "small", "4m");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string data_dir = (dir.path() / "small" / "data").string();

  Vlcall child({"--data-dir", data_dir});
  ASSERT_TRUE(child.started());
  // Sends one write and waits for its answer, so a result belongs to exactly this key. The size of
  // the value decides how much space the write needs.
  auto set = [&](const std::string& key, size_t size) {
    Json line = {{"cmd", "set_config"},
                 {"args", {{"key", key}, {"value", std::string(size, 'v')}}}};
    child.send(line.dump() + "\n");
    auto answer = child.read_line();
    return answer ? Json::parse(*answer) : Json();
  };
  ASSERT_TRUE(set("first", 10).contains("ok"));
  const fs::path filler = volume.fill(64 * 1024);
  Json failed;
  // Stops at the first error. 64 values of 200000 bytes are 12.8 MB, three times the volume, so
  // the limit of the loop is there just to keep it from running on if writes do not fail.
  for (int i = 0; i < 64 && !failed.contains("err"); ++i)
    failed = set("big" + std::to_string(i), 200000);
  ASSERT_TRUE(failed.contains("err")) << "the volume never filled";
  EXPECT_EQ(failed["err"]["code"], "DATABASE_ERROR");
  EXPECT_EQ(failed["err"]["message"], "数据库错误: database or disk is full");

  fs::remove(filler);
  // The same process has to write again without a restart, so the failed write must not have left
  // its connection unusable.
  Json after = set("after", 10);
  EXPECT_TRUE(after.contains("ok")) << after.dump();
  child.close_stdin();
  EXPECT_EQ(WEXITSTATUS(child.wait()), 0);

  // After a clean close the next start writes too, and the log was cut back.
  Json again = call_once(data_dir, "set_config", {{"key", "again"}, {"value", "x"}});
  EXPECT_TRUE(again.contains("ok")) << again.dump();
  // The database must be sound after the failed writes too, not merely accept new ones.
  EXPECT_EQ(call_once(data_dir, "db_integrity_check", Json::object()), Json({{"ok", "ok"}}));
}

TEST(DatabaseReliability, TheWriteAheadLogShrinksAfterACheckpoint) {
  TempDir dir;
  const std::string data_dir = dir.path().string();
  Vlcall child({"--data-dir", data_dir});
  ASSERT_TRUE(child.started());
  std::string lines;
  for (int i = 0; i < 40; ++i) {
    lines += Json{{"cmd", "set_config"},
                  {"args", {{"key", "k" + std::to_string(i)}, {"value", std::string(200000, 'v')}}}}
                 .dump() +
             "\n";
  }
  // Sent without a writer thread, which works as long as the 40 answers, read afterwards, fit into
  // the output pipe.
  child.send(lines);
  // Waiting for all the answers makes sure the writes are done before the log is measured. The
  // input stays open until then, because SQLite removes the log when the last connection closes
  // and there would be no file to measure.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(child.read_line());
  // 8 MB went through the log; checkpoints reset it and the limit cuts it.
  EXPECT_LE(fs::file_size(dir.path() / "app.db-wal"), 4u << 20);
  child.close_stdin();
  child.wait();
}

TEST(StartReliability, ProcessesStartedTogetherOnAFreshFolderAllStart) {
  struct Case {
    int processes;
    int rounds;
  };
  // Most of the weight is on eight processes at once, with 20 rounds; the three cases start 190
  // processes in all.
  for (const Case c : {Case{2, 5}, Case{4, 5}, Case{8, 20}}) {
    for (int round = 0; round < c.rounds; ++round) {
      TempDir dir;
      // The folder itself is not created here, so the processes also compete to make it and to set
      // up the database in it.
      const std::string data_dir = (dir.path() / "fresh").string();
      // Every child waits on one pipe and execs when it closes.
      int gate[2];
      ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
      std::vector<std::pair<pid_t, int>> children;  // pid, stderr pipe
      for (int i = 0; i < c.processes; ++i) {
        int err[2];
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
          ::close(gate[1]);
          // The child has closed its own copy of the write end above; with it open, this read
          // would not see the pipe end. Nothing is written to the gate, so the loop returns when
          // the parent closes it.
          char b;
          while (::read(gate[0], &b, 1) > 0) {
          }
          ::dup2(err[1], STDERR_FILENO);
          // Nobody reads the answers here. The error output keeps its pipe, to be shown if a
          // process fails.
          int null = ::open("/dev/null", O_WRONLY);
          ::dup2(null, STDOUT_FILENO);
          const char* argv[] = {VLCALL_PATH,
                                "--data-dir",
                                data_dir.c_str(),
                                "set_config",
                                R"({"key":"started","value":"yes"})",
                                nullptr};
          ::execv(VLCALL_PATH, const_cast<char**>(argv));
          ::_exit(127);
        }
        ::close(err[1]);
        children.emplace_back(pid, err[0]);
      }
      ::close(gate[0]);
      ::close(gate[1]);
      for (auto [pid, err] : children) {
        std::string text;
        char buf[1024];
        // The error output is read to its end before the wait, so a child with much to say cannot
        // block on a full pipe.
        for (ssize_t n; (n = ::read(err, buf, sizeof buf)) > 0;) text.append(buf, n);
        ::close(err);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.processes << " processes, round " << round << ": " << text;
      }
      // A clean exit from all of them is not enough: the value has to be readable from the shared
      // database afterwards.
      EXPECT_EQ(call_once(data_dir, "get_config", {{"key", "started"}}), Json({{"ok", "yes"}}));
    }
  }
}

TEST(VaultReliability, AnInstallSecretIsReplacedOnlyWhenMissingOrOfTheWrongLength) {
  // Permissions bind root in nothing: the unreadable case runs as nobody.
  const int user = ::geteuid() == 0 ? 65534 : -1;
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> plant;  // makes .vault_key
    bool starts;
    std::string error;  // part of the set-up error when it does not start
  };
  // 32 bytes is the accepted length, so the mode 000 case fails on access alone and not on its
  // contents.
  const std::string secret(32, 's');
  const Case cases[] = {
      {"mode 000",
       [&](const fs::path& p) {
         std::ofstream(p, std::ios::binary) << secret;
         ::chmod(p.c_str(), 0);
       },
       false, "Permission denied"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false, "Is a directory"},
      {"31 bytes",
       [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(31, 'k'); }, true,
       ""},
      {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::binary); }, true, ""},
      {"missing", [](const fs::path&) {}, true, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    const fs::path key = data / ".vault_key";
    c.plant(key);
    // A folder or a missing file has no bytes to compare and counts as empty.
    const std::string before = fs::is_regular_file(key) ? file_bytes(key) : "";
    if (user >= 0) {
      for (const auto& p : fs::recursive_directory_iterator(dir.path())) {
        // lchown changes a link itself and not its target. The iterator leaves out the folder it
        // starts from, which is why that one follows separately.
        ASSERT_EQ(::lchown(p.path().c_str(), user, user), 0) << p.path();
      }
      ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
    }
    Finished run = run_vlcall({"--data-dir", data.string(), "get_all_config", "{}"}, user);
    if (!c.starts) {
      // A failed set-up ends with 2, where a command that was run and failed ends with 1.
      EXPECT_EQ(exit_code(run), 2) << c.label << run.out;
      EXPECT_NE(run.err.find("无法读取安装密钥文件 " + key.string() + ": " + c.error),
                std::string::npos)
          << c.label << ": " << run.err;
      // Nothing replaced or set aside.
      if (fs::is_regular_file(key)) {
        // An unreadable secret may be perfectly good, and replacing it would lose it, so the bytes
        // have to stay as they were.
        EXPECT_EQ(file_bytes(key), before) << c.label;
      }
      // The dot at the end of the prefix leaves out .vault_key itself and catches any copy named
      // after it.
      for (const auto& n : names_in(data)) EXPECT_FALSE(n.starts_with(".vault_key.")) << n;
      continue;
    }
    EXPECT_EQ(exit_code(run), 0) << c.label << run.err;
    EXPECT_EQ(fs::file_size(key), 32u) << c.label;
    std::vector<std::string> kept;
    for (const auto& n : names_in(data)) {
      if (n.starts_with(".vault_key.bad-")) kept.push_back(n);
    }
    // With no earlier file there is nothing to set aside, and the checks on the kept copy do not
    // apply.
    if (std::string(c.label) == "missing") {
      EXPECT_TRUE(kept.empty());
      continue;
    }
    ASSERT_EQ(kept.size(), 1u) << c.label;
    // The time in the name is eight digits, T, six digits and Z, with nothing after it.
    EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(\.vault_key\.bad-\d{8}T\d{6}Z)")))
        << kept[0];
    // The old bytes are kept unchanged under the new name, down to the 31 bytes of the short
    // secret and the empty file.
    EXPECT_EQ(file_bytes(data / kept[0]), before) << c.label;
    struct stat st {};
    ::stat((data / kept[0]).c_str(), &st);
    // A secret that was set aside stays closed to group and others, as its bytes may still matter.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.label;
  }
}

}  // namespace
}  // namespace velstrand::testing
