/*
 * Gives each test its own data folder and application state. The first test to need it runs the
 * full setup in a template folder; SetUp copies the resulting app.db into a new TempDir, and
 * restart opens it through the same run_setup. Calls then go to the command dispatcher, and
 * TearDown drops the state before the folder.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <atomic>

#include "state/setup.h"

namespace velstrand::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test programs apart and the counter keeps folders within one
  // program apart.
  path_ = std::filesystem::temp_directory_path() /
          ("velstrand-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears what an earlier process with the same id may have left, so the folder starts empty.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

namespace {

// A database migrated once per test program; each test starts from a copy,
// so a test pays for the copy rather than for seventeen migration steps.
const std::filesystem::path& migrated_template() {
  static TempDir dir;
  static const bool made = [] {
    NoShell shell;
    auto s = run_setup(dir.path(), shell);
    if (!s.ok()) return false;
    s.value().reset();  // closing checkpoints the write-ahead log into app.db
    return true;
  }();
  (void)made;
  return dir.path();
}

}  // namespace

void DispatcherTest::SetUp() {
  dir_ = std::make_unique<TempDir>();
  std::error_code ec;
  std::filesystem::copy_file(migrated_template() / "app.db", dir_->path() / "app.db", ec);
  restart();
}

void DispatcherTest::TearDown() {
  state_.reset();
  dir_.reset();
}

void DispatcherTest::restart() {
  // The old state is released before setup opens the same folder again.
  state_.reset();
  NoShell shell;
  auto s = run_setup(dir_->path(), shell);
  // On failure this returns with state_ still null.
  ASSERT_TRUE(s.ok()) << s.error().debug();
  state_ = std::move(s).value();
}

void DispatcherTest::add_stores(std::initializer_list<std::string> ids,
                                const std::string& marketplace) {
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM marketplace WHERE marketplace_id = ?1", marketplace), 1)
      << "unknown marketplace " << marketplace;
  // The seller id is fixed, so later calls keep the first seller row, with the region of the first
  // marketplace used.
  exec_sql(
      "INSERT OR IGNORE INTO seller_account (id, name, region) "
      "SELECT 'seller-1', 'Seller', region FROM marketplace WHERE marketplace_id = ?1",
      marketplace);
  for (const auto& id : ids) {
    exec_sql(
        "INSERT INTO store (id, seller_id, marketplace_id, display_name, currency) "
        "SELECT ?1, 'seller-1', marketplace_id, ?1, currency FROM marketplace "
        "WHERE marketplace_id = ?2",
        id, marketplace);
  }
}

commands::Answer DispatcherTest::call(const std::string& name, const Json& args) {
  return commands::call_command(*state_, name, args);
}

Json DispatcherTest::ok(const std::string& name, const Json& args) {
  auto a = call(name, args);
  // An EXPECT lets the test go on, so on failure the caller receives the rejection value.
  EXPECT_TRUE(a.ok) << name << " " << args.dump() << " -> " << a.value.dump();
  return a.value;
}

Json DispatcherTest::err(const std::string& name, const Json& args) {
  auto a = call(name, args);
  EXPECT_FALSE(a.ok) << name << " " << args.dump() << " -> " << a.value.dump();
  return a.value;
}

}  // namespace velstrand::testing
