// The manifest: its fields, the entry of this platform, and what refuses it.
#include "updater/manifest.h"

#include <gtest/gtest.h>

using velstrand::updater::parse_manifest;

// Two platforms are listed and the second is asked for, so a parser that simply took the first
// entry would fail on the p-arm address.
TEST(Manifest, ReadsTheEntryOfThisPlatform) {
  const char* text = R"({"version":"0.2.0","notes":"修复若干问题\n<b>不是 HTML</b>",
    "pub_date":"2026-12-01T08:00:00Z",
    "platforms":{"linux-x86_64":{"url":"https://u.example/v/p-x64.tar.gz","signature":"c2ln"},
                 "linux-aarch64":{"url":"https://u.example/v/p-arm.tar.gz","signature":"YXJt"}}})";
  auto r = parse_manifest(text, "linux-aarch64");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->version_text, "0.2.0");
  EXPECT_EQ(r->notes, "修复若干问题\n<b>不是 HTML</b>");
  EXPECT_EQ(r->pub_date, "2026-12-01T08:00:00Z");
  EXPECT_EQ(r->url, "https://u.example/v/p-arm.tar.gz");
  EXPECT_EQ(r->signature, "YXJt");
  // raw keeps the whole document, not just the chosen entry: both platforms are still in it.
  EXPECT_EQ(r->raw["platforms"].size(), 2u);
}

// A null notes and an absent pub_date both read as an empty optional. The leading "v" is dropped,
// so "v1.0.0" gives "1.0.0".
TEST(Manifest, NotesAndDateAreOptional) {
  auto r = parse_manifest(
      R"({"version":"v1.0.0","notes":null,"platforms":{"linux-x86_64":{"url":"https://h/p","signature":"cw=="}}})",
      "linux-x86_64");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_FALSE(r->notes);
  EXPECT_FALSE(r->pub_date);
  EXPECT_EQ(r->version_text, "1.0.0");
}

// The first defect found is the one reported. With version 2 and empty platforms the answer is
// about version, and with notes 5 it is about notes, not about the missing platform. A version of
// the wrong JSON type gets the same message as an absent one, and an empty signature counts as
// missing.
TEST(Manifest, RefusesBadManifests) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "更新清单无效: 不是 JSON 对象"},
      {"[1]", "更新清单无效: 不是 JSON 对象"},
      {R"({"platforms":{}})", "更新清单无效: 缺少 version"},
      {R"({"version":2,"platforms":{}})", "更新清单无效: 缺少 version"},
      {R"({"version":"2.0","platforms":{}})", "更新清单无效: version 不是语义化版本号: 2.0"},
      {R"({"version":"2.0.0"})", "更新清单无效: 缺少 platforms"},
      {R"({"version":"2.0.0","notes":5,"platforms":{}})", "更新清单无效: notes 不是文本"},
      {R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"https://h/p","signature":"s"}}})",
       "更新清单中没有本平台（linux-x86_64）的更新包"},
      {R"({"version":"2.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
       "更新清单无效: linux-x86_64 缺少 url"},
      {R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":""}}})",
       "更新清单无效: linux-x86_64 缺少 signature"},
  };
  for (const auto& c : cases) {
    auto r = parse_manifest(c.text, "linux-x86_64");
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message(), c.message) << c.text;
  }
}
