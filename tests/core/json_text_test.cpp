// JSON text from outside the program: nesting cap and members given twice.
#include "core/json_text.h"

#include <gtest/gtest.h>

namespace velstrand {
namespace {

// Builds balanced empty arrays, for example "[[]]" for a depth of 2, so that depth is the one
// thing that varies.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonText, NestingIsCappedBeforeAnythingIsBuilt) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The boundary is inclusive: exactly kMaxJsonDepth levels pass. An enclosing object uses up one
  // level, which is why the last two rows put one array fewer, and then the full number, inside
  // it. The unterminated row is also malformed, yet must be reported as too deep, so the cap has
  // to act before the end of the text is reached.
  const Case cases[] = {
      {nested(kMaxJsonDepth), true},
      {nested(kMaxJsonDepth + 1), false},
      {nested(100000), false},
      {std::string(100000, '['), false},  // unterminated as well
      {R"({"args":)" + nested(kMaxJsonDepth - 1) + "}", true},
      {R"({"args":)" + nested(kMaxJsonDepth) + "}", false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_text(c.text);
    ASSERT_EQ(std::holds_alternative<ParsedJson>(parsed), c.accepted) << c.text.size();
    if (!c.accepted) {
      const auto& refusal = std::get<JsonRefusal>(parsed);
      EXPECT_TRUE(refusal.too_deep);
      EXPECT_EQ(refusal.text, "JSON nested deeper than 512 levels");
    }
  }
}

TEST(JsonText, MalformedTextIsNotTooDeep) {
  // Covers empty text, an unclosed object, text after the value, a cut-off literal and a trailing
  // comma. The flag has to stay false so that a caller can tell broken text from text that is too
  // deep.
  for (const char* text : {"", "{", "{\"a\":1} x", "nul", "[1,]"}) {
    auto parsed = parse_json_text(text);
    ASSERT_TRUE(std::holds_alternative<JsonRefusal>(parsed)) << text;
    EXPECT_FALSE(std::get<JsonRefusal>(parsed).too_deep) << text;
  }
}

TEST(JsonText, TheFirstMemberGivenTwiceIsNotedWithItsPath) {
  struct Case {
    const char* text;
    std::vector<std::string> path;
    const char* name;
  };
  // The path holds member names without array positions: a repeat in the second element of `list`
  // gives just `args`, `list`. The last row contains two repeats and expects the one that comes
  // first in the text.
  const Case cases[] = {
      {R"({"a":1,"a":2})", {}, "a"},
      {R"({"args":{"input":{"title":"best seller","title":"ok"}}})", {"args", "input"}, "title"},
      {R"({"args":{"storeId":"s1","storeId":"s2"}})", {"args"}, "storeId"},
      {R"({"args":{"list":[{"x":1},{"x":1,"x":2}]}})", {"args", "list"}, "x"},
      {R"({"b":{"k":1,"k":2},"c":{"j":1,"j":2}})", {"b"}, "k"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_text(c.text);
    ASSERT_TRUE(std::holds_alternative<ParsedJson>(parsed)) << c.text;
    const auto& duplicate = std::get<ParsedJson>(parsed).duplicate;
    ASSERT_TRUE(duplicate.has_value()) << c.text;
    EXPECT_EQ(duplicate->path, c.path) << c.text;
    EXPECT_EQ(duplicate->name, c.name) << c.text;
  }
}

TEST(JsonText, SameNamesInDifferentObjectsAreNoDuplicates) {
  // The name `x` occurs at the top level, in two sibling objects and in two array elements. Names
  // seen have to be kept per object; one shared set would report a repeat here.
  auto parsed = parse_json_text(R"({"a":{"x":1},"b":{"x":2},"x":[{"x":1},{"x":2}]})");
  ASSERT_TRUE(std::holds_alternative<ParsedJson>(parsed));
  const auto& ok = std::get<ParsedJson>(parsed);
  EXPECT_FALSE(ok.duplicate.has_value());
  EXPECT_EQ(ok.value["b"]["x"], 2);
  EXPECT_EQ(ok.value.dump(), R"({"a":{"x":1},"b":{"x":2},"x":[{"x":1},{"x":2}]})");
}

TEST(JsonText, DuplicateArgumentsUseTheArgumentReadersText) {
  // The first path element is the argument to blame, here `input`. With an empty path the repeated
  // member is itself an argument, so its name appears in both places.
  EXPECT_EQ(duplicate_args_text("check_listing_compliance", {{"input"}, "title"}),
            "invalid args `input` for command `check_listing_compliance`: duplicate field `title`");
  EXPECT_EQ(duplicate_args_text("list_stores", {{}, "groupId"}),
            "invalid args `groupId` for command `list_stores`: duplicate field `groupId`");
}

}  // namespace
}  // namespace velstrand
