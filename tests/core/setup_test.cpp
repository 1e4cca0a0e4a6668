// Start-up set-up on a real data folder: first start, restarts, staged
// restores and refused versions.
#include "state/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "core/log.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs start-up repeatedly on one temporary folder and inspects what each start leaves there.
// must_setup expects success and returns null after recording a failure, so tests of refused
// starts call run_setup directly. Inner blocks matter: leaving one destroys the AppState, so the
// next start finds a folder that nobody has open. Staged restores are made by writing
// restore-staging.db between starts, and an entry named marker tells which database survived.
std::unique_ptr<AppState> must_setup(const fs::path& dir) {
  NoShell shell;
  auto s = run_setup(dir, shell);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().debug());
  return s.ok() ? std::move(s).value() : nullptr;
}

// Holds the connection lock for one query. A failed query becomes text starting with ERROR, so it
// shows up as a mismatch in the caller's comparison.
std::string scalar(AppState& state, const char* sql) {
  auto conn = lock_connection(state);
  auto v = (*conn)->query_row(sql, [](const database::Row& r) { return r.text(0); });
  return v.ok() ? *v : "ERROR " + v.error().message();
}

// Returns void because ASSERT_TRUE needs that. A failure here ends only this helper, not the
// calling test. An existing key is overwritten.
void put(AppState& state, const std::string& key, const std::string& value) {
  auto conn = lock_connection(state);
  ASSERT_TRUE(
      (*conn)
          ->execute("INSERT OR REPLACE INTO app_config (key, value) VALUES (?1, ?2)", key, value)
          .ok());
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Keeps the permission bits and drops the file type: a directory with st_mode 040700 gives 0700.
  return st.st_mode & 0777;
}

TEST(Setup, FirstStartCreatesAPrivateMigratedDatabase) {
  TempDir root;
  // Neither folder exists yet, so set-up has to create the parent as well.
  fs::path dir = root.path() / "nested" / "data";
  auto state = must_setup(dir);
  ASSERT_TRUE(state);
  EXPECT_EQ(scalar(*state, "PRAGMA user_version"), "17");
  EXPECT_EQ(scalar(*state, "PRAGMA journal_mode"), "wal");
  // SQLite keeps this setting per connection, not in the file, so it must be read through the
  // connection that set-up opened.
  EXPECT_EQ(scalar(*state, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "app.db"), 0600u);
  EXPECT_EQ(fs::file_size(dir / ".vault_key"), 32u);
}

TEST(Setup, StagedRestoreThatPassesTheCheckReplacesTheDatabase) {
  TempDir dir;
  {
    auto state = must_setup(dir.path());
    put(*state, "marker", "live");
  }
  // A staged file: a copy of the database with a different marker.
  {
    auto state = must_setup(dir.path());
    auto conn = lock_connection(*state);
    // The marker is changed just for the copy and put back afterwards. The staged file then says
    // "restored" while the live database says "live", and nothing else tells them apart.
    ASSERT_TRUE(
        (*conn)->execute("UPDATE app_config SET value = 'restored' WHERE key = 'marker'").ok());
    ASSERT_TRUE(
        (*conn)->execute("VACUUM INTO ?1", (dir.path() / "restore-staging.db").string()).ok());
    ASSERT_TRUE((*conn)->execute("UPDATE app_config SET value = 'live' WHERE key = 'marker'").ok());
  }
  // Only this third start finds a staged file, so reading "restored" afterwards proves the swap.
  auto state = must_setup(dir.path());
  EXPECT_EQ(scalar(*state, "SELECT value FROM app_config WHERE key = 'marker'"), "restored");
  EXPECT_FALSE(fs::exists(dir.path() / "restore-staging.db"));
}

TEST(Setup, StagedRestoreThatFailsTheCheckIsDeleted) {
  TempDir dir;
  {
    auto state = must_setup(dir.path());
    put(*state, "marker", "live");
  }
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before set-up
  // looks at them.
  std::ofstream(dir.path() / "restore-staging.db") << "this is not a database file at all";
  auto state = must_setup(dir.path());
  EXPECT_EQ(scalar(*state, "SELECT value FROM app_config WHERE key = 'marker'"), "live");
  EXPECT_FALSE(fs::exists(dir.path() / "restore-staging.db"));
}

TEST(Setup, StagedRestoreOfANewerSchemaIsKeptAsideAndTheDatabaseStays) {
  TempDir dir;
  {
    auto state = must_setup(dir.path());
    put(*state, "marker", "live");
    // Declared after state, so the lock is released before the AppState that owns it is destroyed.
    auto conn = lock_connection(*state);
    ASSERT_TRUE(
        (*conn)->execute("VACUUM INTO ?1", (dir.path() / "restore-staging.db").string()).ok());
  }
  std::string staged_bytes;
  {
    // Raises the staged copy to 18, one above the supported 17. The block closes the connection
    // before the bytes are read below.
    auto staged = database::Connection::open(dir.path() / "restore-staging.db");
    ASSERT_TRUE(staged.ok());
    ASSERT_TRUE(staged->execute_batch("PRAGMA user_version = 18").ok());
  }
  {
    // Taken after the version change, as the reference for showing that set-up moves the file
    // without altering it.
    std::ifstream in(dir.path() / "restore-staging.db", std::ios::binary);
    staged_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::string> warnings;
  log::set_sink([&](log::Level level, std::string_view, std::string_view message) {
    if (level == log::Level::Warn) warnings.emplace_back(message);
  });
  auto state = must_setup(dir.path());
  // The sink refers to the local warnings vector, so it must be removed before that vector goes
  // away.
  log::set_sink(nullptr);
  ASSERT_TRUE(state);
  EXPECT_EQ(scalar(*state, "PRAGMA user_version"), "17");
  EXPECT_EQ(scalar(*state, "SELECT value FROM app_config WHERE key = 'marker'"), "live");

  EXPECT_FALSE(fs::exists(dir.path() / "restore-staging.db"));
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    // regex_match needs the whole name to fit, for example
    // restore-staging.db.newer-20260102T030405Z. A name with anything after the Z is not counted.
    if (std::regex_match(e.path().filename().string(),
                         std::regex(R"(restore-staging\.db\.newer-\d{8}T\d{6}Z)"))) {
      kept.push_back(e.path());
    }
  }
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream in(kept[0], std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) ==
              staged_bytes);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning has to name the kept file, since its time stamp makes the name unpredictable.
  EXPECT_NE(warnings[0].find(kept[0].filename().string()), std::string::npos) << warnings[0];
}

TEST(Setup, StagedRestoreWaitsWhileAnotherInstanceHasTheDatabaseOpen) {
  TempDir dir;
  // Stays alive to the end of the test, so the database is still open when the second start runs.
  auto running = must_setup(dir.path());
  put(*running, "marker", "live");
  {
    auto conn = lock_connection(*running);
    ASSERT_TRUE(
        (*conn)->execute("VACUUM INTO ?1", (dir.path() / "restore-staging.db").string()).ok());
  }
  std::vector<std::string> warnings;
  log::set_sink([&](log::Level level, std::string_view, std::string_view message) {
    if (level == log::Level::Warn) warnings.emplace_back(message);
  });
  // This start must succeed too: the pending restore is put off with one warning, not treated as
  // an error.
  auto second = must_setup(dir.path());
  log::set_sink(nullptr);
  EXPECT_TRUE(fs::exists(dir.path() / "restore-staging.db"));
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(Setup, NewerDatabaseIsRefusedAndLeftUnchanged) {
  TempDir dir;
  {
    auto state = must_setup(dir.path());
    auto conn = lock_connection(*state);
    // user_version is stored in the database file, so the next start sees 18.
    ASSERT_TRUE((*conn)->execute_batch("PRAGMA user_version = 18").ok());
  }
  NoShell shell;
  auto s = run_setup(dir.path(), shell);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "数据库版本(18)高于应用支持的版本(17), 请升级应用");
  // Opens the file without set-up, to see the version as the refused start left it.
  auto conn = database::Connection::open(dir.path() / "app.db");
  ASSERT_TRUE(conn.ok());
  EXPECT_EQ(
      *conn->query_row("PRAGMA user_version", [](const database::Row& r) { return r.int64(0); }),
      18);
}

TEST(Setup, NotADatabaseEndsStartUpWithADatabaseError) {
  TempDir dir;
  // The file is not empty, but it does not begin with the SQLite header, so it cannot be read as a
  // database.
  std::ofstream(dir.path() / "app.db") << std::string(4096, 'x');
  NoShell shell;
  auto s = run_setup(dir.path(), shell);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().code(), "DATABASE_ERROR");
}

TEST(Setup, TrayFailureEndsStartUp) {
  // Only the tray step is replaced, and the folder is fresh, so the error can come from nowhere
  // else. Its message must arrive without an added prefix.
  struct BrokenTray : ShellServices {
    Result<void> create_tray() override { return AppError::custom("应用图标未配置"); }
  } shell;
  TempDir dir;
  auto s = run_setup(dir.path(), shell);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "应用图标未配置");
}

TEST(CheckDatabaseFile, AnswersTheIntegrityText) {
  TempDir dir;
  {
    auto conn = database::Connection::open(dir.path() / "good.db");
    ASSERT_TRUE(conn.ok());
    ASSERT_TRUE(conn->execute_batch("CREATE TABLE t (x); INSERT INTO t VALUES (1);").ok());
  }
  auto good = check_database_file(dir.path() / "good.db");
  ASSERT_TRUE(good.ok());
  // SQLite's integrity check answers "ok" when it finds no damage.
  EXPECT_EQ(*good, "ok");

  std::ofstream(dir.path() / "bad.db") << std::string(4096, 'x');
  auto bad = check_database_file(dir.path() / "bad.db");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.error().message().starts_with("完整性检查失败: ")) << bad.error().message();
}

}  // namespace
}  // namespace velstrand
