// Installing writes both new files to temporaries first and then renames
// them into place, the bridge before the program; a folder that cannot be
// written, a full volume or a program that cannot be replaced fails with
// both old files as they were.
#include "updater/install.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "support.h"

using namespace updater_test;
using velstrand::updater::install_package;
using velstrand::updater::PackageFiles;
using velstrand::updater::replace_file;

namespace {

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Root writes through mode bits, so the folder is made immutable as well.
bool make_unwritable(const fs::path& dir, bool on) {
  ::chmod(dir.c_str(), on ? 0555 : 0755);
  if (::geteuid() == 0) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    if (!ok) return false;
  }
  if (!on) return true;
  int probe = ::open((dir / "probe").c_str(), O_CREAT | O_WRONLY, 0600);
  if (probe >= 0) {
    ::close(probe);
    ::unlink((dir / "probe").c_str());
    return false;
  }
  return true;
}

// A small file system of our own; tests that need one skip without root.
class SmallVolume {
 public:
  SmallVolume(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at_);
    const std::string options = std::string("size=") + size + ",mode=0755";
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallVolume() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

}  // namespace

TEST(Install, ReplacesBothFilesWithMode0755AndLeavesNoTemporaryFile) {
  TempDir dir;
  write_file(dir / "velstrand", "old program");
  write_file(dir / "velstrand-mcp", "old bridge");
  ::chmod((dir / "velstrand").c_str(), 0700);

  // A descriptor opened on the old file keeps reading the old content: the
  // file is replaced by a rename, never rewritten in place.
  std::ifstream held(dir / "velstrand", std::ios::binary);

  auto r = install_package({"new program", "new bridge"}, dir / "velstrand");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(read_file(dir / "velstrand"), "new program");
  EXPECT_EQ(read_file(dir / "velstrand-mcp"), "new bridge");
  for (const char* f : {"velstrand", "velstrand-mcp"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << f;
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"velstrand", "velstrand-mcp"}));
  std::string old((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
  EXPECT_EQ(old, "old program");
}

TEST(Install, TheProgramMayHaveAnyNameTheBridgeIsBesideIt) {
  TempDir dir;
  write_file(dir / "velstrand-update-test", "old");
  ASSERT_TRUE(install_package({"P", "B"}, dir / "velstrand-update-test").ok());
  EXPECT_EQ(read_file(dir / "velstrand-update-test"), "P");
  EXPECT_EQ(read_file(dir / "velstrand-mcp"), "B");
  EXPECT_FALSE(fs::exists(dir / "velstrand"));
}

TEST(Install, AnUnwritableFolderFailsClearlyAndChangesNothing) {
  TempDir dir;
  write_file(dir / "velstrand", "old program");
  write_file(dir / "velstrand-mcp", "old bridge");
  if (!make_unwritable(dir.path(), true)) {
    make_unwritable(dir.path(), false);
    GTEST_SKIP() << "cannot make a folder unwritable here";
  }
  auto r = install_package({"new program", "new bridge"}, dir / "velstrand");
  make_unwritable(dir.path(), false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message().rfind("无法写入文件夹 " + dir.path().string() + ": ", 0), 0u)
      << r.error().message();
  EXPECT_EQ(read_file(dir / "velstrand"), "old program");
  EXPECT_EQ(read_file(dir / "velstrand-mcp"), "old bridge");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"velstrand", "velstrand-mcp"}));
}

TEST(Install, AFailedRenameRemovesItsTemporaryFile) {
  TempDir dir;
  // A folder where the bridge should be: the rename over it fails.
  fs::create_directory(dir / "velstrand-mcp");
  write_file(dir / "velstrand-mcp" / "keep", "x");
  write_file(dir / "velstrand", "old program");
  auto r = install_package({"new program", "new bridge"}, dir / "velstrand");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(read_file(dir / "velstrand"), "old program");  // bridge first, program untouched
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"velstrand", "velstrand-mcp"}));
}

TEST(Install, AProgramThatDoesNotFitLeavesBothOldFiles) {
  TempDir dir;
  SmallVolume volume(dir / "small", "1m");
  if (!volume.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const fs::path app = dir / "small";
  write_file(app / "velstrand", "old program");
  write_file(app / "velstrand-mcp", "old bridge");

  auto r = install_package({std::string(2 << 20, 'P'), "new bridge"}, app / "velstrand");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "无法写入文件夹 " + app.string() + ": No space left on device");
  EXPECT_EQ(read_file(app / "velstrand"), "old program");
  EXPECT_EQ(read_file(app / "velstrand-mcp"), "old bridge");
  EXPECT_EQ(names_in(app), (std::vector<std::string>{"velstrand", "velstrand-mcp"}));
}

TEST(Install, WhenTheProgramCannotBeReplacedTheBridgeIsPutBack) {
  for (bool had_bridge : {true, false}) {
    TempDir dir;
    if (had_bridge) write_file(dir / "velstrand-mcp", "old bridge");
    // A folder where the program should be: the rename over it fails.
    fs::create_directory(dir / "velstrand");
    write_file(dir / "velstrand" / "keep", "x");
    auto r = install_package({"new program", "new bridge"}, dir / "velstrand");
    ASSERT_FALSE(r.ok()) << had_bridge;
    EXPECT_EQ(r.error().message().rfind("无法写入文件夹 " + dir.path().string() + ": ", 0), 0u)
        << r.error().message();
    std::vector<std::string> names{"velstrand"};
    if (had_bridge) {
      EXPECT_EQ(read_file(dir / "velstrand-mcp"), "old bridge");
      names.push_back("velstrand-mcp");
    }
    EXPECT_EQ(names_in(dir.path()), names) << had_bridge;
    EXPECT_EQ(read_file(dir / "velstrand" / "keep"), "x");
  }
}
