// Settings entries, roles and system information through the dispatcher.
#include <gtest/gtest.h>

#include <stdexcept>

#include "state/app_state.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

// Drives the settings, role, greeting and system commands through the fixture's helpers: ok()
// gives the answer of a command that succeeds, err() the error value, and call() the raw result.
// Most checks write through one command and read back through another. That shows the role to be
// an ordinary entry under current_role, which set_config can change as well.
class SettingsTest : public testing::DispatcherTest {};

TEST_F(SettingsTest, FreshDatabaseHasTheSeededEntriesInKeyOrder) {
  // Comparing the dumped text pins the order of the members inside an entry as well as the order
  // of the entries.
  EXPECT_EQ(ok("get_all_config").dump(),
            R"([{"key":"language","value":"zh-CN"},{"key":"sidebar_collapsed","value":"false"},)"
            R"({"key":"theme","value":"light"}])");
}

TEST_F(SettingsTest, SetGetDeleteLifecycle) {
  EXPECT_TRUE(ok("set_config", {{"key", "k"}, {"value", ""}}).is_null());
  EXPECT_EQ(ok("get_config", {{"key", "k"}}), "");  // empty value is a value
  ok("set_config", {{"key", "k"}, {"value", "v2"}});
  EXPECT_EQ(ok("get_config", {{"key", "k"}}), "v2");

  EXPECT_TRUE(ok("delete_config", {{"key", "k"}}).is_null());
  Json gone = {{"code", "NOT_FOUND"}, {"message", "未找到: 配置项 'k' 不存在"}};
  EXPECT_EQ(err("get_config", {{"key", "k"}}), gone);
  EXPECT_EQ(err("delete_config", {{"key", "k"}}), gone);
  for (const auto& entry : ok("get_all_config")) EXPECT_NE(entry["key"], "k");

  // A write after deletion must be visible again.
  ok("set_config", {{"key", "k"}, {"value", "back"}});
  EXPECT_EQ(ok("get_config", {{"key", "k"}}), "back");
}

TEST_F(SettingsTest, EmptyKeyIsRefusedButBlankKeyIsAccepted) {
  EXPECT_EQ(err("set_config", {{"key", ""}, {"value", "v"}}),
            Json({{"code", "INVALID_INPUT"}, {"message", "参数无效: 配置键不能为空"}}));
  ok("set_config", {{"key", " "}, {"value", "v"}});
  EXPECT_EQ(ok("get_config", {{"key", " "}}), "v");
  // Only writing checks for an empty key. Reading one is a plain lookup that finds nothing.
  EXPECT_EQ(err("get_config", {{"key", ""}})["code"], "NOT_FOUND");
}

TEST_F(SettingsTest, CurrentRoleDefaultsToBossAndMatchesExactly) {
  EXPECT_EQ(ok("get_current_role"), "boss");
  ok("set_current_role", {{"role", "finance"}});
  EXPECT_EQ(ok("get_current_role"), "finance");
  // Writes the entry directly instead of through set_current_role. "Finance" differs from the
  // known role only in case, and the reader falls back to boss.
  ok("set_config", {{"key", "current_role"}, {"value", "Finance"}});
  EXPECT_EQ(ok("get_current_role"), "boss");

  ok("set_current_role", {{"role", "viewer"}});
  // This refusal is a bare string, not an object with code and message, and the stored role stays
  // as it was.
  EXPECT_TRUE(call("set_current_role", {{"role", "admin"}}).value.is_string());
  EXPECT_EQ(ok("get_current_role"), "viewer");
}

TEST_F(SettingsTest, GreetRefusesOnlyTheEmptyName) {
  EXPECT_EQ(err("greet", {{"name", ""}}).dump(),
            R"({"code":"INVALID_INPUT","message":"名称不能为空"})");
  // The blank name stands between "Hello, " and "! ", hence the two spaces after the comma.
  EXPECT_TRUE(ok("greet", {{"name", " "}}).get<std::string>().starts_with("Hello,  ! "));
}

TEST_F(SettingsTest, SystemInfoNamesThisPlatform) {
  Json info = ok("get_system_info");
  ASSERT_EQ(info.size(), 4u);
  // Members keep their insertion order; sorted by name, appVersion would come first.
  auto it = info.begin();
  EXPECT_EQ(it.key(), "os");
  EXPECT_EQ(info["os"], "linux");
  EXPECT_FALSE(info["arch"].get<std::string>().empty());
  EXPECT_EQ(info["appVersion"], "0.1.0");
  EXPECT_EQ(info["dataDir"], data_dir().string());
}

TEST_F(SettingsTest, PoisonedLockAnswersInternalAndOtherCommandsGoOn) {
  try {
    // The guard must be alive when the exception leaves this block, because its release during
    // unwinding is what poisons the lock.
    auto guard = lock_connection(state());
    ASSERT_TRUE(guard.ok());
    throw std::runtime_error("task failed while holding the lock");
  } catch (const std::runtime_error&) {
  }
  Json poisoned = {{"code", "INTERNAL"}, {"message", "poisoned lock: another task failed inside"}};
  EXPECT_EQ(err("get_all_config"), poisoned);
  EXPECT_EQ(err("get_config", {{"key", "theme"}}), poisoned);
  EXPECT_TRUE(call("get_system_info").ok);
}

}  // namespace
}  // namespace velstrand
