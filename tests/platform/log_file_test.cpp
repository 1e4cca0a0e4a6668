// The process log: line layout in UTC, the warn level, and the size limit
// with its keep-none rotation.
#include "platform/log_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace velstrand;
using platform::kMaxLogBytes;
using platform::LogFile;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own folder, named after process and test. SetUp only clears it and does not
// create it, so opening the log has to make the folders itself.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vl-log-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path path() const { return dir_ / "logs" / "velstrand.log"; }
  // Replaces the log with exactly size bytes, which lets a test start at a chosen distance from
  // the limit.
  void fill(std::uintmax_t size) {
    fs::create_directories(path().parent_path());
    std::ofstream(path(), std::ios::binary) << std::string(size, 'x');
  }
  fs::path dir_;
};

}  // namespace

TEST(LogLine, HasTheLayoutInUtcWhateverTheLocalZone) {
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  // 2024-03-05 08:30:07 in UTC+8 is 00:30:07 UTC.
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024.
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 8;
  local.tm_min = 30;
  local.tm_sec = 7;
  // A negative value lets mktime work out from the zone whether summer time applies.
  local.tm_isdst = -1;
  auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(platform::format_log_line(when, "velstrand_lib::crypto", log::Level::Warn, "密钥无效"),
            "[2024-03-05][00:30:07][velstrand_lib::crypto][WARN] 密钥无效\n");
  EXPECT_EQ(platform::format_log_line(when, "velstrand_lib", log::Level::Error, "x"),
            "[2024-03-05][00:30:07][velstrand_lib][ERROR] x\n");
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(LogFileTest, OpenMakesTheFolderAndKeepsASmallFile) {
  LogFile f(path());
  ASSERT_TRUE(f.open().ok());
  EXPECT_TRUE(fs::exists(path()));
  f.write("a\n");
  // Overwrites the "a" line, so the size is known: 100 bytes plus the two of "b\n" give the 102
  // expected below. A file cut on opening would hold only 2.
  fill(100);
  LogFile g(path());
  ASSERT_TRUE(g.open().ok());
  g.write("b\n");
  EXPECT_EQ(fs::file_size(path()), 102u);
}

TEST_F(LogFileTest, StartingWithAFullFileDeletesIt) {
  // A file exactly at the limit already counts as full when the log is opened.
  fill(kMaxLogBytes);
  LogFile f(path());
  ASSERT_TRUE(f.open().ok());
  f.write("first\n");
  EXPECT_EQ(read_file(path()), "first\n");
}

TEST_F(LogFileTest, LineThatWouldPassTheLimitStartsANewFile) {
  // Ten bytes are free and the line takes 20 with its newline, which would end 10 past the limit.
  // The old content is dropped, not kept under another name.
  fill(kMaxLogBytes - 10);
  LogFile f(path());
  ASSERT_TRUE(f.open().ok());
  const std::string line(19, 'y');
  f.write(line + "\n");
  EXPECT_EQ(read_file(path()), line + "\n");
}

TEST_F(LogFileTest, LineThatReachesTheLimitExactlyIsAppended) {
  // The counterpart to the test above: 20 bytes free and 20 written, so the file may end exactly
  // at the limit. The next line, 5 bytes long, then starts a new file.
  fill(kMaxLogBytes - 20);
  LogFile f(path());
  ASSERT_TRUE(f.open().ok());
  f.write(std::string(19, 'z') + "\n");
  EXPECT_EQ(fs::file_size(path()), kMaxLogBytes);
  f.write("next\n");
  EXPECT_EQ(read_file(path()), "next\n");
}

TEST_F(LogFileTest, OverlongLineGoesWholeIntoAnEmptyFile) {
  LogFile f(path());
  ASSERT_TRUE(f.open().ok());
  const std::string big(kMaxLogBytes + 500, 'q');
  f.write(big);
  EXPECT_EQ(fs::file_size(path()), big.size());
}

TEST_F(LogFileTest, SinkWritesWarningsAndDropsInfo) {
  LogFile f(path());
  ASSERT_TRUE(f.open().ok());
  platform::install_log_sink(f);
  log::info("velstrand_lib", "数据库迁移完成, 当前版本: 17");
  log::warn("velstrand_lib", "恢复暂存接管失败（忽略，继续用现有库）: x");
  log::error("velstrand_lib::crypto", "boom");
  // The sink was installed for f, which ends with this test, so it is removed before a later log
  // call can reach it.
  log::set_sink({});
  const std::string text = read_file(path());
  EXPECT_EQ(text.find("数据库迁移完成"), std::string::npos);
  // Starting the pattern at "][" skips the date and time, which the test cannot know.
  EXPECT_NE(text.find("][velstrand_lib][WARN] 恢复暂存接管失败（忽略，继续用现有库）: x\n"),
            std::string::npos);
  EXPECT_NE(text.find("][velstrand_lib::crypto][ERROR] boom\n"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}
