// Shared fixture of the core tests: a fresh data folder set up as the
// program would, and calls through the real dispatcher with JSON in and out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "commands/dispatch.h"
#include "core/json.h"
#include "database/connection.h"
#include "state/app_state.h"

namespace velstrand::testing {

// A unique empty folder under the system temp folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one call and waits for its answer (asynchronous ones too).
  commands::Answer call(const std::string& name, const Json& args = Json::object());
  // The success value; fails the test on a rejection.
  Json ok(const std::string& name, const Json& args = Json::object());
  // The rejection value; fails the test on success.
  Json err(const std::string& name, const Json& args = Json::object());

  // Drops the state (as the program ending) and sets up the folder again.
  void restart();

  // Runs one statement on the database; fails the test on an error.
  template <class... P>
  void exec_sql(const std::string& sql, const P&... params) {
    auto conn = lock_connection(*state_);
    ASSERT_TRUE(conn.ok());
    auto done = (*conn)->execute(sql, params...);
    ASSERT_TRUE(done.ok()) << sql << ": " << done.error().message();
  }

  // The integer in the first column of the first row; -1 (and a failure)
  // on an error.
  template <class... P>
  int64_t scalar(const std::string& sql, const P&... params) {
    auto conn = lock_connection(*state_);
    EXPECT_TRUE(conn.ok());
    if (!conn.ok()) return -1;
    auto n = (*conn)->query_row(
        sql, [](const database::Row& r) { return r.int64(0); }, params...);
    EXPECT_TRUE(n.ok()) << sql << ": " << n.error().message();
    return n.ok() ? *n : -1;
  }

  // Seller "seller-1" (once) and one store per id on `marketplace`, in the
  // marketplace's region and currency; each store is its own display name.
  void add_stores(std::initializer_list<std::string> ids,
                  const std::string& marketplace = "ATVPDKIKX0DER");

  AppState& state() { return *state_; }
  const std::filesystem::path& data_dir() const { return dir_->path(); }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<AppState> state_;
};

}  // namespace velstrand::testing
