// The package holds exactly the program and the bridge as regular files.
#include "updater/package.h"

#include "support.h"

using namespace updater_test;
using velstrand::updater::read_package;

// The contents come back byte for byte, matched to program and bridge by member name.
TEST(Package, UnpacksTheProgramAndTheBridge) {
  auto r = read_package(good_package());
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->program, "#!/bin/sh\necho new program\n");
  EXPECT_EQ(r->bridge, "#!/bin/sh\necho new bridge\n");
}

TEST(Package, RefusesAnyOtherContent) {
  // Two acceptable members, reused below so that each archive differs from a good one in a single
  // respect.
  const Member program{"velstrand", "p"}, bridge{"velstrand-mcp", "b"};
  // Names are compared as stored, without resolving paths, so "./velstrand" is an extra member. A
  // symbolic link keeps its plain name and gets as far as the file type check. A directory is
  // stored with a trailing slash, so it already fails on its name.
  struct Case {
    const char* name;
    std::string archive;
    const char* message;
  } cases[] = {
      {"not an archive", "hello", "更新包内容无效: 不是 tar.gz 文件"},
      {"tar without gzip", make_tar({program, bridge}, false), "更新包内容无效: 不是 gzip 压缩"},
      {"bridge missing", make_tar({program}), "更新包内容无效: 缺少 velstrand-mcp"},
      {"program missing", make_tar({bridge}), "更新包内容无效: 缺少 velstrand"},
      {"extra member", make_tar({program, bridge, {"README", "x"}}),
       "更新包内容无效: 多余的成员 README"},
      {"path instead of a name", make_tar({{"./velstrand", "p"}, bridge}),
       "更新包内容无效: 多余的成员 ./velstrand"},
      {"escaping path", make_tar({program, bridge, {"../velstrand", "p"}}),
       "更新包内容无效: 多余的成员 ../velstrand"},
      {"symbolic link", make_tar({{"velstrand", "", AE_IFLNK, "/bin/sh"}, bridge}),
       "更新包内容无效: velstrand 不是普通文件"},
      {"directory", make_tar({program, {"velstrand-mcp", "", AE_IFDIR}}),
       "更新包内容无效: 多余的成员 velstrand-mcp/"},
      {"twice", make_tar({program, bridge, program}), "更新包内容无效: velstrand 出现了两次"},
  };
  for (const auto& c : cases) {
    auto r = read_package(c.archive);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
}

// The cap is inclusive and counts unpacked bytes: 4096 equal characters compress to far less than
// 4095 bytes, yet that cap refuses them and 4096 lets them through.
TEST(Package, CapsEachMember) {
  auto big = make_tar({{"velstrand", std::string(4096, 'x')}, {"velstrand-mcp", "b"}});
  auto r = read_package(big, 4095);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "更新包内容无效: velstrand 过大");
  EXPECT_TRUE(read_package(big, 4096).ok());
}
