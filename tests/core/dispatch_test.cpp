// The dispatcher's frame: name matching, argument reading with the rejection
// texts the pages receive, answer forms, and asynchronous commands.
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include <functional>

#include "commands/args.h"
#include "support/test_support.h"

namespace velstrand::commands {
namespace {

// A record with one member of each kind, in declared order.
struct SampleInput {
  std::string name;
  std::optional<std::string> note;
  double price;
  std::optional<int64_t> count;
  bool active;

  // The name list handed to the reader gives the declared order, which matters when the record
  // arrives as an array: the case `["x","n",1.5,3,false]` fills name, note, price, count and
  // active by position. The reads stand in a braced list, which C++ evaluates from left to right,
  // so with several faulty members the rejection names the first one in this order.
  static SampleInput read(const Json& v) {
    record::RecordReader r(v, "SampleInput", {"name", "note", "price", "count", "active"});
    return {r.text("name"), r.opt_text("note"), r.number("price"), r.opt_integer("count"),
            r.flag("active")};
  }
};

// Runs `read` on a call of command "probe" and answers what it read, or the
// rejection text.
std::string read_with(const Payload& payload, const std::function<Json(const Call&)>& read) {
  // The command name ends up in the rejection texts, which is why the expected strings below say
  // `probe`.
  Call call("probe", payload, nullptr);
  // A successful read and a rejection both become one string, so a table row needs a single
  // expected value. An exception of another type is not caught here and makes the running test
  // fail.
  try {
    return read(call).dump();
  } catch (const ArgRejection& e) {
    return std::string("REJECT ") + e.what();
  }
}

// One reading attempt: `args` is the JSON text of the whole argument object, and `expected` is
// either the compact dump of the value read or "REJECT " followed by the exact rejection text.
// `label` appears just in the failure message.
struct ArgCase {
  const char* label;
  const char* args;
  std::function<Json(const Call&)> read;
  const char* expected;
};

// The members are listed in the same order as the expected dumps, and the dump follows that order.
// An empty optional is written as null, so an absent `count` shows up as `"count":null`.
Json sample_json(const SampleInput& s) {
  return Json{{"name", s.name},
              {"note", s.note},
              {"price", s.price},
              {"count", s.count},
              {"active", s.active}};
}

TEST(ArgumentReading, EachKindReadsOrRejectsWithTheFrameworkText) {
  // Each lambda turns the result of one typed reader into Json, which lets readers with different
  // return types share the table's single function type.
  auto text = [](const Call& c) { return Json(c.text("key")); };
  auto opt_text = [](const Call& c) { return Json(c.opt_text("key")); };
  auto flag = [](const Call& c) { return Json(c.flag("on")); };
  auto number = [](const Call& c) { return Json(c.number("n")); };
  auto integer = [](const Call& c) { return Json(c.integer("n")); };
  auto list = [](const Call& c) { return Json(c.text_list("items")); };
  auto rows = [](const Call& c) { return Json(c.text_rows("rows")); };
  auto record = [](const Call& c) { return sample_json(c.record<SampleInput>()); };
  // The rejection repeats the accepted names in the order given here, so reordering this list
  // changes the expected text. Matching is case-sensitive: `Finance` is refused although `finance`
  // is accepted.
  auto role = [](const Call& c) {
    return Json(c.variant("role", "Role", {"boss", "operator", "advertiser", "finance", "viewer"}));
  };

  // The number rows fix an uneven rule: `number` widens the integer 3 to 3.0, while `integer`
  // refuses 2.0 even though it is whole. 18446744073709551615 is 2^64-1, an integer that does not
  // fit in int64_t, so its rejection says "invalid value" and not "invalid type". Optional text
  // treats an absent key and null alike, but an empty string stays an empty string.
  const ArgCase cases[] = {
      {"text", R"({"key":"a"})", text, R"("a")"},
      {"text missing", R"({})", text,
       "REJECT invalid args `key` for command `probe`: command probe missing required key key"},
      {"text as number", R"({"key":5})", text,
       "REJECT invalid args `key` for command `probe`: invalid type: integer `5`, expected a "
       "string"},
      {"text as null", R"({"key":null})", text,
       "REJECT invalid args `key` for command `probe`: invalid type: null, expected a string"},
      {"text as float", R"({"key":1.5})", text,
       "REJECT invalid args `key` for command `probe`: invalid type: floating point `1.5`, "
       "expected a string"},
      {"text as object", R"({"key":{}})", text,
       "REJECT invalid args `key` for command `probe`: invalid type: map, expected a string"},
      {"optional text absent", R"({})", opt_text, "null"},
      {"optional text null", R"({"key":null})", opt_text, "null"},
      {"optional text empty", R"({"key":""})", opt_text, R"("")"},
      {"optional text as bool", R"({"key":true})", opt_text,
       "REJECT invalid args `key` for command `probe`: invalid type: boolean `true`, expected a "
       "string"},
      {"flag", R"({"on":false})", flag, "false"},
      {"flag as text", R"({"on":"yes"})", flag,
       "REJECT invalid args `on` for command `probe`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"number from integer", R"({"n":3})", number, "3.0"},
      {"number", R"({"n":0.25})", number, "0.25"},
      {"number as text", R"({"n":"3"})", number,
       "REJECT invalid args `n` for command `probe`: invalid type: string \"3\", expected f64"},
      {"integer", R"({"n":-7})", integer, "-7"},
      {"integer refuses fraction", R"({"n":2.5})", integer,
       "REJECT invalid args `n` for command `probe`: invalid type: floating point `2.5`, expected "
       "i64"},
      {"integer refuses whole float", R"({"n":2.0})", integer,
       "REJECT invalid args `n` for command `probe`: invalid type: floating point `2.0`, expected "
       "i64"},
      {"integer out of range", R"({"n":18446744073709551615})", integer,
       "REJECT invalid args `n` for command `probe`: invalid value: integer "
       "`18446744073709551615`, expected i64"},
      {"list of text", R"({"items":["a","b"]})", list, R"(["a","b"])"},
      {"list with a number", R"({"items":["a",1]})", list,
       "REJECT invalid args `items` for command `probe`: invalid type: integer `1`, expected a "
       "string"},
      {"list as text", R"({"items":"a"})", list,
       "REJECT invalid args `items` for command `probe`: invalid type: string \"a\", expected a "
       "sequence"},
      {"rows", R"({"rows":[["a"],[]]})", rows, R"([["a"],[]])"},
      {"record as object, extra member ignored",
       R"({"input":{"active":true,"price":2,"name":"x","extra":1}})", record,
       R"({"name":"x","note":null,"price":2.0,"count":null,"active":true})"},
      {"record as array", R"({"input":["x","n",1.5,3,false]})", record,
       R"({"name":"x","note":"n","price":1.5,"count":3,"active":false})"},
      {"record array too short", R"({"input":["x"]})", record,
       "REJECT invalid args `input` for command `probe`: invalid length 1, expected struct "
       "SampleInput with 5 elements"},
      {"record array too long", R"({"input":["x",null,1,null,true,6]})", record,
       "REJECT invalid args `input` for command `probe`: invalid length 6, expected fewer elements "
       "in array"},
      {"record missing member", R"({"input":{"price":1,"active":true}})", record,
       "REJECT invalid args `input` for command `probe`: missing field `name`"},
      {"record member of wrong type", R"({"input":{"name":"x","price":"1","active":true}})", record,
       "REJECT invalid args `input` for command `probe`: invalid type: string \"1\", expected f64"},
      {"record as text", R"({"input":"x"})", record,
       "REJECT invalid args `input` for command `probe`: invalid type: string \"x\", expected "
       "struct SampleInput"},
      {"role", R"({"role":"finance"})", role, R"("finance")"},
      {"role of another case", R"({"role":"Finance"})", role,
       "REJECT invalid args `role` for command `probe`: unknown variant `Finance`, expected one of "
       "`boss`, `operator`, `advertiser`, `finance`, `viewer`"},
      {"role as number", R"({"role":1})", role,
       "REJECT invalid args `role` for command `probe`: invalid type: integer `1`, expected string "
       "or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_with(Payload(Json::parse(c.args)), c.read), c.expected) << c.label;
  }
}

TEST(ArgumentReading, BytesPayloadIsRefusedForAnyKey) {
  // The optional reader is chosen on purpose of the case: for a JSON payload an absent key would
  // give null, so a rejection here shows that the kind of payload is looked at before absence is
  // accepted.
  Payload bytes = RawBytes{"\x01\x02"};
  EXPECT_EQ(read_with(bytes, [](const Call& c) { return Json(c.opt_text("storeId")); }),
            "REJECT invalid args `storeId` for command `probe`: command probe expected a value for "
            "key storeId but the IPC call used a bytes payload");
}

// Adds nothing to the shared fixture; the subclass gives these tests a suite name of their own.
class DispatchTest : public testing::DispatcherTest {};

TEST_F(DispatchTest, NamesMatchExactly) {
  // The names differ from a real command by letter case, a trailing blank, a leading blank or a
  // cut-off end, and the last one is empty. None may be trimmed, folded or matched by prefix, and
  // the answer quotes the name exactly as it came in.
  for (const char* name : {"GET_ALL_CONFIG", "get_all_config ", " get_all_config", "get_all", ""}) {
    auto a = call(name);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, Json("Command " + std::string(name) + " not found"));
  }
  // The control: the properly spelled name does succeed, so the refusals above come from the
  // spelling and not from a missing command.
  EXPECT_TRUE(call("get_all_config").ok);
}

TEST_F(DispatchTest, ErrorsAnswerCodeThenMessage) {
  // Comparing the dump rather than single members also fixes the member order, with `code` ahead
  // of `message`.
  auto v = err("get_config", {{"key", "missing"}});
  EXPECT_EQ(v.dump(), R"({"code":"NOT_FOUND","message":"未找到: 配置项 'missing' 不存在"})");
}

TEST_F(DispatchTest, CommandsReturningNothingAnswerNull) {
  EXPECT_TRUE(ok("set_config", {{"key", "k"}, {"value", "v"}}).is_null());
}

TEST_F(DispatchTest, ArgumentRejectionRunsNoBody) {
  // The second argument is wrong: the first must not have been used either.
  auto v = err("set_config", {{"key", "written"}, {"value", 3}});
  // An argument rejection is a bare string, unlike the errors of a command's body, which are
  // objects with `code` and `message`. A caller has to be ready for both forms.
  EXPECT_EQ(v, Json("invalid args `value` for command `set_config`: invalid type: integer `3`, "
                    "expected a string"));
  // Reading the key back is the proof that nothing was stored: had the body run with the good
  // first argument, `written` would now exist and this call would not end in NOT_FOUND.
  EXPECT_EQ(err("get_config", {{"key", "written"}})["code"], "NOT_FOUND");
}

TEST(AnswerWriting, NonFiniteNumbersBecomeNull) {
  // JSON has no notation for NaN or infinity. The list keeps its length and the finite 1.5 stays
  // in place, so positions still match what the command returned.
  Answer a = answer(Result<std::vector<double>>(std::vector<double>{1.5, std::nan(""), INFINITY}));
  EXPECT_EQ(a.value.dump(), "[1.5,null,null]");
}

TEST(ErrorForms, EachKindHasItsCodeAndPrefix) {
  // Each row pairs an error with its stable code and its full message. `custom` is the exception
  // among the kinds listed: its text goes out without a prefix, under the code INTERNAL.
  struct Case {
    AppError error;
    const char* code;
    const char* message;
  } cases[] = {
      {AppError::io("disk"), "IO_ERROR", "IO 错误: disk"},
      {AppError::database("locked"), "DATABASE_ERROR", "数据库错误: locked"},
      {AppError::json("bad"), "JSON_ERROR", "JSON 解析错误: bad"},
      {AppError::not_found("x"), "NOT_FOUND", "未找到: x"},
      {AppError::invalid_input("y"), "INVALID_INPUT", "参数无效: y"},
      {AppError::custom("自定义"), "INTERNAL", "自定义"},
  };
  for (const auto& c : cases) {
    Json j = ipc_error(c.error);
    // Both sides are compared as text, so swapping `code` and `message` in the answer would fail
    // here although the values were right.
    EXPECT_EQ(j.dump(), Json({{"code", c.code}, {"message", c.message}}).dump());
  }
}

}  // namespace
}  // namespace velstrand::commands
