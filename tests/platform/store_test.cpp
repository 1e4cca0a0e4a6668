// Key-value stores on real files: path checks, byte order of keys, the
// round trip through the file, refusals that keep what was there, and a
// save that fails part-way leaving the old file whole.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <sstream>

using namespace velstrand;
using namespace velstrand::platform;
namespace fs = std::filesystem;

namespace {

// Runs each test in its own folder, named after process and test. open and load_error work below
// root_/stores, so spit has to write there for a store to see its files.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vl-store-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Replaces the file behind the store's back, which is how the tests plant content that save
  // would not write.
  static void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // The name is passed twice: once as part of the real path and once as the label that error
  // messages show.
  KeyValueStore open(const std::string& name, std::map<std::string, Json> defaults = {}) {
    auto s = KeyValueStore::open(root_ / "stores" / name, name, std::move(defaults));
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().detail());
    return std::move(s).value();
  }
  // Returns an empty string if the store opened after all, so that error() is not asked of a
  // success and the caller's comparison fails instead.
  std::string load_error(const std::string& name) {
    auto s = KeyValueStore::open(root_ / "stores" / name, name, {});
    EXPECT_FALSE(s.ok());
    return s.ok() ? std::string() : s.error().detail();
  }

  fs::path root_;
};

TEST(StorePath, RefusesEmptyAbsoluteParentAndNulAndNormalisesTheRest) {
  // The length has to be given, because a plain literal would end at the NUL and leave just "a".
  const std::string nul("a\0b.json", 8);
  // "a/.." stays inside the folder but names the folder itself, as "." does, and "sub/" names a
  // folder too; a store needs a file name.
  for (std::string bad : {std::string(), std::string("/etc/passwd"), std::string("../x.json"),
                          std::string("a/../../x.json"), std::string("a/.."), nul, std::string("."),
                          std::string("sub/")}) {
    EXPECT_FALSE(store_relative_path(bad).has_value()) << bad;
  }
  // Only a whole part equal to ".." is refused, so "..hidden.json" is an ordinary name.
  const std::pair<const char*, const char*> good[] = {
      {"settings.json", "settings.json"},
      {"sub/dir/x.json", "sub/dir/x.json"},
      {"./a//b.json", "a/b.json"},
      {"..hidden.json", "..hidden.json"},
  };
  for (auto [in, out] : good) {
    auto p = store_relative_path(in);
    ASSERT_TRUE(p.has_value()) << in;
    EXPECT_EQ(p->string(), out);
  }
  EXPECT_EQ(invalid_store_path_text("../x"), "invalid store path: ../x");
}

TEST_F(StoreTest, SavedContentComesBackInByteOrderOfKeys) {
  auto s = open("sub/prefs.json", {{"theme", "light"}});
  EXPECT_EQ(s.get("theme")->get<std::string>(), "light");  // missing file: the defaults
  // Set in mixed order, so the sorted result further down cannot come from the order of insertion.
  for (const char* k : {"b", "é", "B", "a", "Z"}) s.set(k, Json{{"k", k}, {"n", 1}});
  ASSERT_TRUE(s.save().ok());

  const fs::path file = root_ / "stores/sub/prefs.json";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask strips the file type bits and leaves the permissions: the file is for its owner
  // alone, and so is the folder that save created.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(slurp(file).find('\n'), std::string::npos) << "compact JSON";

  // Opened with a different default for theme, so the value read back shows which source won.
  auto again = open("sub/prefs.json", {{"theme", "dark"}});
  std::vector<std::string> keys;
  for (const auto& [k, v] : again.entries()) keys.push_back(k);
  // Byte order puts capitals before small letters and "é", whose first UTF-8 byte is 0xC3, after
  // all of ASCII.
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "Z", "a", "b", "theme", "é"}));
  EXPECT_EQ(again.get("theme")->get<std::string>(), "light");  // the file wins over defaults
  EXPECT_EQ(*again.get("é"), (Json{{"k", "é"}, {"n", 1}}));
  // No temporary is left beside it.
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(file.parent_path())) ++files;
  // Counts the folder's entries: the store itself and nothing more.
  EXPECT_EQ(files, 1);
}

TEST_F(StoreTest, ResetGoesBackToTheDefaultsAndClearEmpties) {
  auto s = open("a.json", {{"x", 1}});
  s.set("y", 2);
  // erase tells whether the key was there, and a default can be erased like any other key.
  EXPECT_TRUE(s.erase("x"));
  EXPECT_FALSE(s.erase("x"));
  // Brings back the erased x and drops y, which was never a default. clear, by contrast, leaves
  // not even the defaults.
  s.reset();
  EXPECT_EQ(s.entries().size(), 1u);
  EXPECT_EQ(*s.get("x"), Json(1));
  s.clear();
  EXPECT_TRUE(s.entries().empty());
  EXPECT_EQ(s.get("x"), nullptr);
}

TEST_F(StoreTest, BadFilesAreRefusedNamingLineAndColumn) {
  spit(root_ / "stores/broken.json", "{\n  \"a\": 1,\n  oops\n}");
  std::string e = load_error("broken.json");
  EXPECT_TRUE(e.starts_with("cannot load store broken.json: ")) << e;
  EXPECT_NE(e.find("line 3, column 3"), std::string::npos) << e;
  // The JSON library's own message prefix must not reach the user.
  EXPECT_EQ(e.find("json.exception"), std::string::npos) << e;

  // Valid JSON of the wrong kind. The position is that of the bracket, after one newline and two
  // spaces.
  spit(root_ / "stores/list.json", "\n  [1, 2]");
  EXPECT_EQ(load_error("list.json"),
            "cannot load store list.json: expected a JSON object at line 2, column 3");

  // The value alone fills the limit, and the 8 bytes of JSON around it push the file over.
  spit(root_ / "stores/big.json", "{\"k\":\"" + std::string(kMaxStoreBytes, 'x') + "\"}");
  EXPECT_EQ(load_error("big.json"), "cannot load store big.json: the file is larger than 16 MiB");
}

TEST_F(StoreTest, ReloadTakesTheFileAndRefusesABadOneKeepingTheContent) {
  auto s = open("r.json", {{"d", true}});
  s.set("k", 1);
  ASSERT_TRUE(s.save().ok());
  // Never saved, so the reload replaces it with the 1 from the file.
  s.set("k", 2);
  ASSERT_TRUE(s.reload().ok());
  EXPECT_EQ(*s.get("k"), Json(1));

  // Valid JSON but not an object, so reload refuses it. The unsaved 3 has to survive, which means
  // the content is replaced only after the file has been accepted.
  spit(root_ / "stores/r.json", "42");
  s.set("k", 3);
  auto r = s.reload();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().detail().starts_with("cannot load store r.json: ")) << r.error().detail();
  EXPECT_EQ(*s.get("k"), Json(3));

  // A missing file is no error: reload then goes back to the defaults, and k is gone.
  fs::remove(root_ / "stores/r.json");
  ASSERT_TRUE(s.reload().ok());
  EXPECT_EQ(s.entries().size(), 1u);
  EXPECT_EQ(*s.get("d"), Json(true));
}

// A write that fails half-way (the file size limit, which holds for root
// too) must leave the saved file as it was and no temporary behind.
TEST_F(StoreTest, AFailedSaveLeavesTheOldFileWhole) {
  auto s = open("keep.json");
  s.set("v", "old");
  ASSERT_TRUE(s.save().ok());
  const std::string before = slurp(root_ / "stores/keep.json");

  // Far more than the 4096 bytes allowed below, so the write starts and then breaks off.
  s.set("v", std::string(200000, 'n'));
  // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG instead, the source of "File too large" in the message.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Lowers only the soft limit, because a process without privileges could not raise a lowered
  // hard limit again. The old value is restored straight after the save, before an ASSERT can
  // leave the test early.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = s.save();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().detail(), "cannot save store keep.json: File too large");
  // Equal bytes show that the new content never went into the saved file itself.
  EXPECT_EQ(slurp(root_ / "stores/keep.json"), before);
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(root_ / "stores")) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(StoreTest, ContentThatCouldNotBeLoadedAgainIsNotSaved) {
  auto s = open("huge.json");
  s.set("v", "small");
  ASSERT_TRUE(s.save().ok());
  // The value fills the limit and the 8 bytes of {"v":""} exceed it. save applies the same limit
  // as loading, so it cannot write a file that open would then refuse.
  s.set("v", std::string(kMaxStoreBytes, 'x'));
  auto r = s.save();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().detail(), "cannot save store huge.json: larger than 16 MiB");
  // The refusal comes without touching the file, which still holds the earlier save.
  EXPECT_EQ(slurp(root_ / "stores/huge.json"), "{\"v\":\"small\"}");
}

}  // namespace
