// The listing compliance check through check_listing_compliance.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velstrand {
namespace {

// Each test sends one record through the command and reads the returned `checks` array, by
// position where the slot is fixed and by label where a check may be left out.
class ComplianceTest : public testing::DispatcherTest {
 protected:
  // The record travels under the `input` argument, so these tests cover the reading of the
  // arguments as well as the check itself.
  Json check(const Json& input) { return ok("check_listing_compliance", {{"input", input}}); }

  // The check with `label`, or null when it is left out.
  static Json find(const Json& result, std::string_view label) {
    for (const auto& c : result["checks"]) {
      if (c["label"] == label) return c;
    }
    // A null Json equals the null `expected` of a table row, so one comparison covers both a
    // present check and one that is left out.
    return nullptr;
  }
};

Json check_of(std::string_view label, std::string_view level, std::string_view detail) {
  return Json{{"label", label}, {"level", level}, {"detail", detail}};
}

// Appends whole byte sequences, so a multi-byte UTF-8 character can be repeated, which
// `std::string(n, c)` cannot do.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(ComplianceTest, ProhibitedPhrases) {
  struct Case {
    Json input;
    std::string detail;  // empty: no hit
  };
  // Phrases match as lower-cased substrings, so "Secure" hits "cure" and "no.10" hits "no.1". Hits
  // are joined by "、" in an order that is not the order in the text: "guaranteed" comes before
  // "money back guarantee" in the row where the title has them the other way round. Two bullets
  // "best" and "seller" do not join into a phrase, a "cure" in `description` or `targetLocale` is
  // not looked at, and null fields count as absent.
  const Case cases[] = {
      {{{"title", "Steel Bottle BEST SELLER 2024"}}, "best seller"},
      {{{"title", "BESTSELLER bottle #1 choice"}}, "bestseller、#1"},
      {{{"title", "Secure lid"}}, "cure"},
      {{{"title", "Pack of no.10"}}, "no.1"},
      {{{"title", "ok"}, {"bullets", {"plain", "FDA Approved and Eco-Friendly"}}},
       "fda approved、eco-friendly"},
      {{{"title", "ok"}, {"searchTerms", "cheapest Free Gift"}}, "cheapest、free gift"},
      {{{"title", "ok"}, {"bullets", {"best", "seller"}}}, ""},
      {{{"title", "100% Guarantee, money back guarantee, GUARANTEED"}},
       "100% guarantee、guaranteed、money back guarantee"},
      {{{"title", "Antibacterial and anti-bacterial, number one"}},
       "number one、anti-bacterial、antibacterial"},
      {{{"title", "lowest price"}, {"description", "cure"}, {"targetLocale", "cure"}},
       "lowest price"},
      {{{"title", "Clean bottle"}, {"searchTerms", nullptr}, {"bullets", nullptr}}, ""},
  };
  for (const auto& c : cases) {
    Json result = check(c.input);
    Json expected = c.detail.empty() ? check_of("违禁词", "pass", "无违禁词")
                                     : check_of("违禁词", "fail", "命中违禁/夸大词：" + c.detail);
    EXPECT_EQ(result["checks"][0], expected) << c.input;
    // The titles here are short, so the phrase check alone decides `passed`.
    EXPECT_EQ(result["passed"], c.detail.empty()) << c.input;
  }
}

TEST_F(ComplianceTest, TitleLengthCountsCharacters) {
  struct Case {
    std::string title;
    Json expected;
  };
  // The title is trimmed first, U+3000 included, and then counted in code points: 200 times "水" is
  // 600 bytes and still passes, while 201 emoji count as 201. A title of blanks only gives a
  // warning.
  const Case cases[] = {
      {"  " + std::string(200, 'a') + "\t", check_of("字符数", "pass", "标题 200/200 字符")},
      {std::string(201, 'a'), check_of("字符数", "fail", "标题超长 201/200 字符")},
      {repeat("水", 200), check_of("字符数", "pass", "标题 200/200 字符")},
      {repeat("😀", 201), check_of("字符数", "fail", "标题超长 201/200 字符")},
      {" \u3000 ", check_of("字符数", "warn", "标题为空，待生成")},
  };
  for (const auto& c : cases) {
    Json result = check({{"title", c.title}});
    EXPECT_EQ(result["checks"][1], c.expected) << c.title;
    // Only the level "fail" turns `passed` to false; the empty title's "warn" leaves it true.
    EXPECT_EQ(result["passed"], c.expected["level"] != "fail");
  }
}

TEST_F(ComplianceTest, KeywordCoverage) {
  struct Case {
    Json keywords;
    Json expected;  // null: the check is left out
  };
  // Keywords are trimmed and lower-cased, blanks are dropped, and a list with nothing left gives
  // no check at all. A match is a substring of the title, the bullets or the search terms:
  // "tainles" sits inside "Stainless". A repeated missing keyword is reported each time.
  const Case cases[] = {
      {Json::array({" Steel ", "", "flask"}),
       check_of("关键词覆盖", "warn", "未覆盖关键词：flask")},
      {Json::array({"STEEL", "bottle"}), check_of("关键词覆盖", "pass", "必埋关键词已全部覆盖")},
      {Json::array({"tainles", "WATER"}), check_of("关键词覆盖", "pass", "必埋关键词已全部覆盖")},
      {Json::array({"Flask", "lid", "flask"}),
       check_of("关键词覆盖", "warn", "未覆盖关键词：flask、flask")},
      {Json::array({" ", "\u3000"}), nullptr},
      {Json::array(), nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Json input = {{"title", "Stainless Steel bottle"},
                  {"bullets", {"Lid included"}},
                  {"searchTerms", "water"}};
    // A null row omits the member instead of sending null.
    if (!c.keywords.is_null()) input["targetKeywords"] = c.keywords;
    Json result = check(input);
    EXPECT_EQ(find(result, "关键词覆盖"), c.expected) << c.keywords;
    // The coverage check adds a fourth entry when there is a usable keyword; the A+ hint stays
    // last either way.
    EXPECT_EQ(result["checks"].size(), c.expected.is_null() ? 3u : 4u);
    EXPECT_EQ(result["checks"].back(), check_of("A+ 模块", "warn", "建议补 A+ 图文模块提升转化"));
    EXPECT_EQ(result["passed"], true);
  }
}

TEST_F(ComplianceTest, LowerCasingIsFullUnicode) {
  // İ lower-cases to i + U+0307; a final capital sigma to ς.
  Json result = check({{"title", "İSTANBUL ΟΔΟΣ Straße"},
                       {"targetKeywords", {"i̇stanbul", "οδος", "ΟΔΟΣ", "STRASSE", "istanbul"}}});
  // "istanbul" misses because the lowered title has U+0307 between "i" and "s". "STRASSE" misses
  // because lower-casing keeps ß and does not expand it to "ss".
  EXPECT_EQ(find(result, "关键词覆盖"),
            check_of("关键词覆盖", "warn", "未覆盖关键词：strasse、istanbul"));
  // The title lowers to "σας": the first sigma is not final, the last one is. The keyword "σασ" is
  // already lower case and keeps its plain last sigma, so it is not found.
  result = check({{"title", "ΣΑΣ"}, {"targetKeywords", {"σας", "σασ"}}});
  EXPECT_EQ(find(result, "关键词覆盖"), check_of("关键词覆盖", "warn", "未覆盖关键词：σασ"));
  // Full-width and accented capitals match their lower-case phrases.
  result = check({{"title", "ÉCO CURE"}, {"targetKeywords", {"éco"}}});
  EXPECT_EQ(result["checks"][0], check_of("违禁词", "fail", "命中违禁/夸大词：cure"));
  EXPECT_EQ(find(result, "关键词覆盖")["level"], "pass");
}

TEST_F(ComplianceTest, ResultShapeAndArguments) {
  // Comparing the dumped text fixes the member order as well as the values.
  EXPECT_EQ(check({{"title", "Bottle"}}).dump(),
            R"({"passed":true,"checks":[{"label":"违禁词","level":"pass","detail":"无违禁词"},)"
            R"({"label":"字符数","level":"pass","detail":"标题 6/200 字符"},)"
            R"({"label":"A+ 模块","level":"warn","detail":"建议补 A+ 图文模块提升转化"}]})");
  // The record may come as an array in member order.
  EXPECT_EQ(check(Json::array({"Best Seller", {"b"}, nullptr, {"b"}, "en-US"}))["passed"], false);
  // A record that cannot be read is answered with a plain string, before any check runs.
  EXPECT_EQ(err("check_listing_compliance", {{"input", {{"bullets", Json::array()}}}}),
            "invalid args `input` for command `check_listing_compliance`: missing field `title`");
  EXPECT_EQ(err("check_listing_compliance", {{"input", {{"title", "t"}, {"bullets", "b"}}}}),
            "invalid args `input` for command `check_listing_compliance`: invalid type: string "
            "\"b\", expected a sequence");
}

}  // namespace
}  // namespace velstrand
