// Shared fixture of the core tests: a fresh data folder set up as the
// program would, and calls through the real dispatcher with JSON in and out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "commands/dispatch.h"
#include "core/app_state.h"
#include "core/json.h"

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

  AppState& state() { return *state_; }
  const std::filesystem::path& data_dir() const { return dir_->path(); }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<AppState> state_;
};

}  // namespace velstrand::testing
