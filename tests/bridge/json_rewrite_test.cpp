/*
 * Checks inject_token(), which takes one line and a token and returns either a rewritten JSON
 * object or nullopt, meaning that the line stays as it is. Most tests are tables of input and
 * exact expected text, so key order, spacing, escapes and number layout are all fixed byte for
 * byte. The accepted tables and the table of refused lines belong together: a looser or stricter
 * parser moves a line from one side to the other. The nesting test builds its input from a depth
 * to reach both sides of the limit.
 */
#include "json_rewrite.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velstrand::mcp {
namespace {

struct Case {
  std::string input;
  std::optional<std::string> output;  // nullopt: the line goes out unchanged
};

// The result is compared as an optional, so an expected nullopt matches only a refusal and never
// an empty string.
void expect_cases(const std::vector<Case>& cases, std::string_view token = "T") {
  for (const Case& c : cases) {
    EXPECT_EQ(inject_token(c.input, token), c.output) << "input: " << c.input;
  }
}

TEST(InjectToken, ObjectsAreCompactSortedAndCarryTheToken) {
  // Keys are sorted at every depth, also in objects inside arrays, while array elements keep their
  // order. Whitespace around the object and between its parts disappears.
  expect_cases({
      {R"({"jsonrpc":"2.0", "method":"x", "id":1, "params":{}})",
       R"({"id":1,"jsonrpc":"2.0","method":"x","params":{},"token":"T"})"},
      {"{}", R"({"token":"T"})"},
      {" \t{ \"a\" : [ 1 , 2 ] ,\n\"b\" : { } }\r", R"({"a":[1,2],"b":{},"token":"T"})"},
      {R"({"b":{"d":1,"c":[{"z":1,"y":2}]},"a":[3,2,1]})",
       R"({"a":[3,2,1],"b":{"c":[{"y":2,"z":1}],"d":1},"token":"T"})"},
      // Byte order: upper case before "_" before lower case before non-ASCII.
      {R"({"é":1,"b":1,"B":2,"a":3,"_":4,"tokens":5})",
       R"({"B":2,"_":4,"a":3,"b":1,"token":"T","tokens":5,"é":1})"},
      {R"({"method":"notifications/initialized","jsonrpc":"2.0"})",
       R"({"jsonrpc":"2.0","method":"notifications/initialized","token":"T"})"},
      {R"({"a":[true,false,null,[],{}]})", R"({"a":[true,false,null,[],{}],"token":"T"})"},
  });
}

TEST(InjectToken, ReplacesAnyExistingTokenAndKeepsTheLastOfDuplicates) {
  // With {"a":1,"a":2} the later value wins and the key appears once. The given token replaces
  // whatever stood under "token" in the outer object, whatever its type or count.
  expect_cases({
      {R"({"token":1,"a":2})", R"({"a":2,"token":"T"})"},
      {R"({"token":"old"})", R"({"token":"T"})"},
      {R"({"token":null})", R"({"token":"T"})"},
      {R"({"token":{"x":[1]},"token":2})", R"({"token":"T"})"},
      {R"({"a":1,"a":2})", R"({"a":2,"token":"T"})"},
      {R"({"x":{"k":1,"j":0,"k":3}})", R"({"token":"T","x":{"j":0,"k":3}})"},
      // Only the outer object gets a token.
      {R"({"p":{"token":"inner"}})", R"({"p":{"token":"inner"},"token":"T"})"},
  });
}

TEST(InjectToken, StringsAreDecodedAndReEscapedMinimally) {
  expect_cases({
      {R"({"s":"\u00e9"})", "{\"s\":\"\xC3\xA9\",\"token\":\"T\"}"},
      {R"({"s":"a\tb"})", R"({"s":"a\tb","token":"T"})"},
      {R"({"s":"\/"})", R"({"s":"/","token":"T"})"},
      {R"({"s":"\u0001\u001F\u007f\b\f\n\r\"\\"})",
       "{\"s\":\"\\u0001\\u001f\x7F\\b\\f\\n\\r\\\"\\\\\",\"token\":\"T\"}"},
      {R"({"s":"\u2028\u2029"})", "{\"s\":\"\xE2\x80\xA8\xE2\x80\xA9\",\"token\":\"T\"}"},
      {R"({"s":"\ud83d\ude00"})", "{\"s\":\"\xF0\x9F\x98\x80\",\"token\":\"T\"}"},
      {R"({"s":"\u0000"})", R"({"s":"\u0000","token":"T"})"},
      {"{\"s\":\"中文 \xF0\x9F\x98\x80\"}", "{\"s\":\"中文 \xF0\x9F\x98\x80\",\"token\":\"T\"}"},
      {R"({"\u0041\n":1})", R"({"A\n":1,"token":"T"})"},
  });
}

TEST(InjectToken, NumbersFollowTheOutputLayout) {
  // Integers from -9223372036854775808 to 18446744073709551615 keep their digits, and one step
  // beyond either end turns them into doubles. Doubles take their shortest form with at least one
  // decimal: 1e15 is still written out, 1e16 gets an exponent, and on the small side the change
  // lies between 0.00001 and 1e-6. Minus zero keeps its sign.
  const std::vector<std::pair<std::string, std::string>> numbers = {
      {"1", "1"},
      {"-5", "-5"},
      {"0", "0"},
      {"100", "100"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {"-9223372036854775809", "-9.223372036854776e+18"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"-0", "-0.0"},
      {"0.0", "0.0"},
      {"0e10", "0.0"},
      {"1.0", "1.0"},
      {"1.50", "1.5"},
      {"-1.25", "-1.25"},
      {"1e2", "100.0"},
      {"123.456e1", "1234.56"},
      {"0.1", "0.1"},
      {"0.05", "0.05"},
      {"1e-5", "0.00001"},
      {"0.000001", "1e-6"},
      {"1E-7", "1e-7"},
      {"2.5E-7", "2.5e-7"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e+16"},
      {"1.5e300", "1.5e+300"},
      {"1.7976931348623157e308", "1.7976931348623157e+308"},
      {"5e-324", "5e-324"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
  };
  for (const auto& [in, out] : numbers) {
    EXPECT_EQ(inject_token("{\"n\":" + in + "}", "T"), "{\"n\":" + out + ",\"token\":\"T\"}")
        << "number: " << in;
  }
}

TEST(InjectToken, AnythingButOneJsonObjectGoesOutUnchanged) {
  // The first lines are valid JSON but no object, or no JSON at all. Then come text around an
  // object, malformed numbers, broken escapes and broken structure. Numbers beyond the range of a
  // double, such as 1e400, are refused, whereas 1e-400 in the table above is accepted as zero.
  const char* lines[] = {
      "",
      "[1,2]",
      R"([{"jsonrpc":"2.0","id":1}])",
      R"("str")",
      "42",
      "true",
      "null",
      "hello",
      R"({"a":1}{"b":2})",
      R"({"a":1} x)",
      "\xE3\x80\x80{\"a\":1}",  // U+3000 before the object
      "\xC2\xA0{}",             // U+00A0
      "\xEF\xBB\xBF{}",         // byte-order mark
      "{}\xE3\x80\x80",
      R"({"a":01})",
      R"({"a":+1})",
      R"({"a":1.})",
      R"({"a":.5})",
      R"({"a":1e})",
      R"({"a":-})",
      R"({"a":0x10})",
      R"({"a":NaN})",
      R"({"a":Infinity})",
      R"({"a":1e400})",
      R"({"a":-1e400})",
      R"({"a":1.8e308})",
      R"({"a":"\ud800"})",
      R"({"a":"\udc00"})",
      R"({"a":"\ud800\u0041"})",
      R"({"a":"\x"})",
      R"({"a":"\u12"})",
      "{\"a\":\"tab\there\"}",
      R"({"a":1,})",
      R"({,})",
      R"({"a"})",
      R"({'a':1})",
      R"({"a":tru})",
      R"({"a":1)",
      R"({"a":"open})",
      R"({1:2})",
      R"({"a":[1,]})",
  };
  for (const char* line : lines) {
    EXPECT_EQ(inject_token(line, "T"), std::nullopt) << "line: " << line;
  }
}

// The innermost {} counts as a level, so depth 3 gives {"a":{"a":{}}}.
std::string nested_objects(int depth) {
  std::string s;
  for (int i = 1; i < depth; ++i) s += "{\"a\":";
  s += "{}";
  for (int i = 1; i < depth; ++i) s += "}";
  return s;
}

TEST(InjectToken, NestingIsLimitedTo127Levels) {
  // Objects: the outer object is the first level.
  const std::string inner = nested_objects(126);
  // 126 inner levels and the outer object make 127, the deepest input accepted. The next check
  // uses 128.
  EXPECT_EQ(inject_token("{\"a\":" + inner + "}", "T"), "{\"a\":" + inner + ",\"token\":\"T\"}");
  EXPECT_EQ(inject_token(nested_objects(128), "T"), std::nullopt);

  // Arrays count the same way.
  const std::string arrays126 = std::string(126, '[') + std::string(126, ']');
  EXPECT_EQ(inject_token("{\"a\":" + arrays126 + "}", "T"),
            "{\"a\":" + arrays126 + ",\"token\":\"T\"}");
  // 127 arrays inside the object make 128 levels, one too many.
  const std::string arrays127 = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(inject_token("{\"a\":" + arrays127 + "}", "T"), std::nullopt);
}

TEST(InjectToken, TokenIsWrittenAsAJsonString) {
  // A token made of a single space is written as given and not trimmed.
  expect_cases({{"{}", R"({"token":" "})"}}, " ");
  // Quote, backslash and newline are escaped, so a token cannot break the string or split the
  // output line. The bytes of the accented letter stay raw.
  expect_cases({{"{}", "{\"token\":\"a\\\"b\\\\\xC3\xA9\\n\"}"}}, "a\"b\\\xC3\xA9\n");
}

}  // namespace
}  // namespace velstrand::mcp
