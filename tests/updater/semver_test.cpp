// Version order decides whether an update is offered at all.
#include "updater/semver.h"

#include <gtest/gtest.h>

using velstrand::updater::compare;
using velstrand::updater::parse_version;

// Each pair is compared both ways round, so an order that holds in one direction only is caught.
TEST(Semver, OrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"0.1.0", "0.1.0", 0},
      {"0.2.0", "0.1.0", 1},
      {"0.0.9", "0.1.0", -1},
      {"0.10.0", "0.9.0", 1},  // numeric, not text, order
      {"1.0.0", "0.99.99", 1},
      {"0.1.1", "0.1.0", 1},
      {"1.0.0-alpha", "1.0.0", -1},  // a pre-release is older than its release
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric below alphanumeric
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"1.0.0+build.5", "1.0.0", 0},  // build metadata does not count
      {"v0.2.0", "0.2.0", 0},
  };
  for (const auto& c : cases) {
    auto a = parse_version(c.a), b = parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    int got = compare(*a, *b);
    // Only the sign of compare() is relied on: the expression turns a positive result into 1, a
    // negative one into -1 and leaves 0.
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
    int back = compare(*b, *a);
    EXPECT_EQ((back > 0) - (back < 0), -c.expected) << c.b << " vs " << c.a;
  }
}

// The less obvious ones: leading zeros are refused in numbers and in numeric pre-release parts
// ("1.2.3-01"), only one "v" may lead, nothing may trail, and the twenty nines do not fit in 64
// bits.
TEST(Semver, RefusesMalformedVersions) {
  for (const char* bad :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.-3", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
        "1.2.3+", "a.b.c", "1.2.3 ", "vv1.2.3", "99999999999999999999.0.0", "1.2.3-é"}) {
    EXPECT_FALSE(parse_version(bad)) << '"' << bad << '"';
  }
}

// The pre-release is split at its dots because its parts are ordered one by one; the build text
// stays whole. to_string() puts back the text that was parsed.
TEST(Semver, KeepsItsParts) {
  auto v = parse_version("2.10.3-rc.1+sha.abc");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 2u);
  EXPECT_EQ(v->minor, 10u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, "sha.abc");
  EXPECT_EQ(v->to_string(), "2.10.3-rc.1+sha.abc");
}
