// The path group's text operations, at the edges where POSIX path text is
// easy to get wrong: roots, "..", repeated and trailing separators, dots.
#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace pt = velstrand::platform::path_text;

namespace {

// A trailing separator is kept, even in "a/../", which becomes "./". Above the root ".." has no
// effect, but a relative path keeps the ones it cannot cancel: in "../a/../../b" the "a" goes with
// the ".." after it, leaving "../../b".
TEST(PathText, Normalize) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},       {"/", "/"},      {"//a//b/", "/a/b/"}, {"/a/./b/../c", "/a/c"},
      {"/../..", "/"}, {"/../a", "/a"}, {"a/../..", ".."},    {"../a/../../b", "../../b"},
      {"a/..", "."},   {"a/../", "./"}, {"./a/.", "a"},       {"a/b/c/", "a/b/c/"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(pt::normalize(in), out) << in;
}

TEST(PathText, JoinAndResolve) {
  EXPECT_EQ(pt::join({}), ".");
  // Empty parts add nothing, so a list of them gives the same result as an empty list.
  EXPECT_EQ(pt::join({"", ""}), ".");
  EXPECT_EQ(pt::join({"/a", "b/", "../c", "d.txt"}), "/a/c/d.txt");
  EXPECT_EQ(pt::join({"a", "/b"}), "a/b");  // text joining: a later absolute part does not restart
  EXPECT_EQ(pt::join({"a", "..", ".."}), "..");

  EXPECT_EQ(pt::resolve({}, "/home/u"), "/home/u");
  // Unlike normalize, resolve drops the trailing separator.
  EXPECT_EQ(pt::resolve({"x", "y/"}, "/home/u"), "/home/u/x/y");
  // The last absolute part wins: "/c" discards "/a" and "b" as well as the base folder, and "d/.."
  // cancels itself.
  EXPECT_EQ(pt::resolve({"/a", "b", "/c", "d/.."}, "/home/u"), "/c");
  // Four steps up from a folder two levels deep stop at the root.
  EXPECT_EQ(pt::resolve({"../../../.."}, "/home/u"), "/");
}

TEST(PathText, BasenameDirnameExtname) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
    const char* ext;
  };
  // Trailing separators are ignored, so "a//b//" has the name "b" in "a". The extension comes
  // without its dot and is only the part after the last one. It is empty when that dot starts the
  // name, as in ".bashrc", or ends it, as in "name.".
  const Case cases[] = {
      {"/a/b/report.tar.gz", "report.tar.gz", "/a/b", "gz"},
      {"/a/b/", "b", "/a", ""},
      {"/a", "a", "/", ""},
      {"/", "", "/", ""},
      {"a", "a", ".", ""},
      {"", "", ".", ""},
      {"dir//.bashrc", ".bashrc", "dir", ""},
      {"x/name.", "name.", "x", ""},
      {"x/.cfg.json", ".cfg.json", "x", "json"},
      {"a//b//", "b", "a", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pt::basename(c.path), c.base) << c.path;
    EXPECT_EQ(pt::dirname(c.path), c.dir) << c.path;
    EXPECT_EQ(pt::extname(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(pt::basename("/x/app.conf", ".conf"), "app");
  EXPECT_EQ(pt::basename("/x/.conf", ".conf"), ".conf");  // never the whole name
  EXPECT_EQ(pt::basename("/x/app.conf", ".json"), "app.conf");
}

TEST(PathText, IsAbsolute) {
  EXPECT_TRUE(pt::is_absolute("/"));
  EXPECT_TRUE(pt::is_absolute("//x"));
  // Only a leading slash counts. This is a test of the text alone, so "~" is not expanded to a
  // home folder.
  EXPECT_FALSE(pt::is_absolute(""));
  EXPECT_FALSE(pt::is_absolute("./x"));
  EXPECT_FALSE(pt::is_absolute("~/x"));
}

}  // namespace
