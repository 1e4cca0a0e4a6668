// Reviews and buyer messages through the dispatcher on a real data folder:
// name masking, validation texts, list orders and store filters, status
// changes, the AI reply stub and the page-header counters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand {
namespace {

// Tests write through the commands and read back through the list commands. Direct SQL serves only
// to set times, or a status, that a test needs to control.
class CustomerTest : public testing::DispatcherTest {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the base one has to be called by hand, and before
    // the stores are added.
    DispatcherTest::SetUp();
    add_stores({"s1", "s2"});
  }

  // Members of `extra` are merged over the two basic ones and win on a clash. Returns the id of
  // the new review.
  std::string add_review(const std::string& store, int rating, const Json& extra = {}) {
    Json input = {{"storeId", store}, {"rating", rating}};
    // The default `{}` makes a null Json, and update() throws on anything but an object, hence the
    // test.
    if (extra.is_object()) input.update(extra);
    return ok("add_review", {{"input", input}}).get<std::string>();
  }

  // Returns the id the message is stored under: the caller's own if the input has one, otherwise a
  // new one.
  std::string save_message(const Json& input) {
    return ok("save_buyer_message", {{"input", input}}).get<std::string>();
  }

  // Searches the messages of all stores, so a test finds its message whichever store it ended up
  // in.
  Json message(const std::string& id) {
    for (const auto& m : ok("list_buyer_messages")) {
      if (m["id"] == id) return m;
    }
    ADD_FAILURE() << "no message " << id;
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned. Member lookups on the null then give null, and the test runs on to its other
    // checks.
    return nullptr;
  }

  // Keeps the order of the rows, which is what the list tests compare.
  static std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["id"].get<std::string>());
    return out;
  }

  // The form of an error raised by the command's own rules. Arguments that cannot be read give a
  // plain string instead, so the two kinds cannot be mixed up in a comparison.
  static Json failure(const char* code, const std::string& message) {
    return {{"code", code}, {"message", message}};
  }
};

TEST_F(CustomerTest, NamesAreMaskedBeforeTheyAreStored) {
  struct Case {
    Json name;
    Json masked;
  };
  // The name is trimmed, its first character is kept and each further one becomes a star, counted
  // in characters and not bytes: "王芳" gives "王*". With an "@" only the part before the first one
  // is masked, so "ab@c@d" gives "a*@c@d". A part of one character becomes "*", and so does an
  // empty part before "@". Blanks alone give an empty string, while a name that is not given stays
  // null.
  const std::vector<Case> cases = {
      {nullptr, nullptr},
      {"   ", ""},
      {"A", "*"},
      {"Al", "A*"},
      {"王芳", "王*"},
      {"  Bob  ", "B**"},
      {"\u3000李小龙\t", "李**"},
      {"bob@", "b**@"},
      {"@example.com", "*@example.com"},
      {"ab@c@d", "a*@c@d"},
      {"john@mail.com", "j***@mail.com"},
      {"王@例子.cn", "*@例子.cn"},
      {" 张三丰@qq.com ", "张**@qq.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.dump());
    Json extra = Json::object();
    // The null row leaves the member out, here and for the buyer below, so it covers a name that
    // was never sent.
    if (!c.name.is_null()) extra["reviewer"] = c.name;
    std::string review_id = add_review("s1", 3, extra);
    Json msg = {{"storeId", "s1"}};
    if (!c.name.is_null()) msg["buyer"] = c.name;
    std::string message_id = save_message(msg);

    // Reviews from earlier rows are still stored, so the one to check is picked by the id just
    // returned.
    for (const auto& r : ok("list_reviews", {{"storeId", "s1"}})) {
      if (r["id"] == review_id) {
        EXPECT_EQ(r["reviewer"], c.masked);
      }
    }
    // Reviews and messages must mask alike, so both are held to the same expected value.
    EXPECT_EQ(message(message_id)["buyer"], c.masked);
  }
}

TEST_F(CustomerTest, AddReviewValidatesStoreFirstThenRating) {
  struct Case {
    Json input;
    std::string message;
  };
  // The last row breaks both rules, a blank store and a rating of 9, and gets the store message,
  // which proves the order. A rating that is left out passes the reader and is refused as out of
  // range, not as a missing field.
  const std::vector<Case> cases = {
      {{{"storeId", "s1"}, {"rating", 0}}, "参数无效: rating 应在 1-5"},
      {{{"storeId", "s1"}, {"rating", 6}}, "参数无效: rating 应在 1-5"},
      {{{"storeId", "s1"}, {"rating", -1}}, "参数无效: rating 应在 1-5"},
      {{{"storeId", "s1"}}, "参数无效: rating 应在 1-5"},
      {{{"storeId", "  "}, {"rating", 3}}, "参数无效: store_id 不能为空"},
      {{{"storeId", "\u3000"}, {"rating", 9}}, "参数无效: store_id 不能为空"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    EXPECT_EQ(err("add_review", {{"input", c.input}}), failure("INVALID_INPUT", c.message));
  }
  // No refused input may leave a row behind.
  EXPECT_EQ(ok("list_reviews"), Json::array());
}

TEST_F(CustomerTest, ReviewInputReaderRefusesWrongTypes) {
  const std::string prefix = "invalid args `input` for command `add_review`: ";
  struct Case {
    Json input;
    std::string reason;
  };
  // The reader takes integers only: 3.0 is refused although it is a whole number. An explicit null
  // is a type error, unlike a rating that is left out. The array form must have an element for
  // every declared field, null or not, so two elements are too few.
  const std::vector<Case> cases = {
      {{{"storeId", "s1"}, {"rating", 3.0}}, "invalid type: floating point `3.0`, expected i64"},
      {{{"storeId", "s1"}, {"rating", nullptr}}, "invalid type: null, expected i64"},
      {{{"storeId", "s1"}, {"rating", "3"}}, "invalid type: string \"3\", expected i64"},
      {{{"rating", 3}}, "missing field `storeId`"},
      {Json::array({"s1", nullptr}),
       "invalid length 2, expected struct ReviewAlertInput with 8 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    EXPECT_EQ(err("add_review", {{"input", c.input}}), Json(prefix + c.reason));
  }
  // The array form in declared order is read like the object form.
  Json row = Json::array({"s2", "B0ASIN", "SKU-1", 2, "标题", "正文", "Eve", "2024-05-01"});
  std::string id = ok("add_review", {{"input", row}}).get<std::string>();
  Json listed = ok("list_reviews", {{"storeId", "s2"}});
  // Stops the test here, since `listed[0]` needs a row to exist.
  ASSERT_EQ(listed.size(), 1u);
  Json r = listed[0];
  EXPECT_EQ(r["id"], id);
  EXPECT_EQ(r["asin"], "B0ASIN");
  EXPECT_EQ(r["sku"], "SKU-1");
  EXPECT_EQ(r["rating"], 2);
  // Masking applies to the array form too.
  EXPECT_EQ(r["reviewer"], "E**");
  EXPECT_EQ(r["reviewDate"], "2024-05-01");
  // The input has no status; a new review starts as "new".
  EXPECT_EQ(r["status"], "new");
  std::vector<std::string> keys;
  for (const auto& [k, v] : r.items()) keys.push_back(k);
  // items() walks the members in stored order, so this pins the order in which the fields are
  // sent, not just their names.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "storeId", "asin", "sku", "rating", "title", "body",
                                      "reviewer", "reviewDate", "status", "createdAt"}));
}

TEST_F(CustomerTest, ReviewsListLowestRatingFirstNewestFirstPerStoreOrAll) {
  std::string old1 = add_review("s1", 1);
  std::string two = add_review("s1", 2);
  std::string new1 = add_review("s1", 1);
  std::string five = add_review("s2", 5);
  std::string other1 = add_review("s2", 1);
  // Reviews added within one second could share a creation time, so fixed times make the order
  // certain. `five` needs none, being the only review with its rating.
  exec_sql("UPDATE review_alert SET created_at='2024-01-01 10:00:00' WHERE id=?1", old1);
  exec_sql("UPDATE review_alert SET created_at='2024-01-02 10:00:00' WHERE id=?1", new1);
  exec_sql("UPDATE review_alert SET created_at='2024-01-03 10:00:00' WHERE id=?1", two);
  exec_sql("UPDATE review_alert SET created_at='2024-01-01 09:00:00' WHERE id=?1", other1);

  struct Case {
    Json args;
    std::vector<std::string> expected;
  };
  // Rating decides first: `two` has the latest fixed time and still follows every one-star review.
  // Among those, 2 January comes before 1 January 10:00, and that before 09:00. A null store means
  // all stores, but the filter is otherwise taken literally: "" and " s1" match nothing and are
  // not errors.
  const std::vector<Case> cases = {
      {Json::object(), {new1, old1, other1, two, five}},
      {{{"storeId", nullptr}}, {new1, old1, other1, two, five}},
      {{{"storeId", "s1"}}, {new1, old1, two}},
      {{{"storeId", "s2"}}, {other1, five}},
      {{{"storeId", ""}}, {}},
      {{{"storeId", " s1"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(ids(ok("list_reviews", c.args)), c.expected);
  }
}

TEST_F(CustomerTest, ReviewStatusTakesOnlyTheThreeNamesInAnyOrder) {
  std::string id = add_review("s1", 2);
  struct Case {
    std::string id;
    std::string status;
    Json answer;  // null on success
  };
  // Names must match exactly, with no trimming or case folding. The status is checked before the
  // id, so "nope" with "NEW" is an invalid status and not a missing review. Any valid status may
  // follow any other, including the same one again and a return to "new".
  const std::vector<Case> cases = {
      {id, "Handled", failure("INVALID_INPUT", "参数无效: 非法评价状态: Handled")},
      {id, " new", failure("INVALID_INPUT", "参数无效: 非法评价状态:  new")},
      {id, "closed", failure("INVALID_INPUT", "参数无效: 非法评价状态: closed")},
      {"nope", "NEW", failure("INVALID_INPUT", "参数无效: 非法评价状态: NEW")},
      {"nope", "handled", failure("NOT_FOUND", "未找到: 差评不存在: nope")},
      {id, "ignored", nullptr},
      {id, "handled", nullptr},
      {id, "handled", nullptr},
      {id, "new", nullptr},
      {id, "ignored", nullptr},
  };
  // Follows the last accepted status, so that each refused row is also shown to have changed
  // nothing.
  std::string current = "new";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.status);
    // Uses call() because the table mixes successes and failures. A success answers null, which is
    // what `answer` holds for it.
    auto a = call("set_review_status", {{"id", c.id}, {"status", c.status}});
    EXPECT_EQ(a.ok, c.answer.is_null());
    EXPECT_EQ(a.value, c.answer);
    if (a.ok) current = c.status;
    EXPECT_EQ(ok("list_reviews")[0]["status"], current);
  }
}

TEST_F(CustomerTest, SavingAMessageAgainKeepsStoreStatusDraftAndReply) {
  std::string id = save_message({{"id", "m-1"},
                                 {"storeId", "s1"},
                                 {"orderId", "111-222"},
                                 {"buyer", "Alice"},
                                 {"subject", "Where is my order"},
                                 {"body", "Hello Alice here"},
                                 {"receivedAt", "2024-03-01 08:00:00"}});
  EXPECT_EQ(id, "m-1");
  Json first = message("m-1");
  EXPECT_EQ(first["status"], "pending");
  EXPECT_EQ(first["buyer"], "A****");
  EXPECT_EQ(first["body"], "Hello Alice here");  // the body is not masked
  // Draft and reply are written before the second save, so that there is something for it to keep.
  ok("set_message_draft", {{"id", "m-1"}, {"draft", "草稿"}});
  ok("send_message_reply", {{"id", "m-1"}, {"reply", "已发货"}});
  Json sent = message("m-1");
  // An old time makes a refreshed `updated_at` visible without waiting for the clock to move on.
  exec_sql("UPDATE buyer_message SET updated_at='2000-01-01 00:00:00' WHERE id='m-1'");

  // The second save names another store and leaves most fields out. The store stays "s1", while
  // the buyer is replaced and masked anew.
  EXPECT_EQ(save_message({{"id", "m-1"}, {"storeId", "s2"}, {"buyer", "Bo"}}), "m-1");
  Json again = message("m-1");
  EXPECT_EQ(again["storeId"], "s1");
  EXPECT_EQ(again["status"], "sent");
  EXPECT_EQ(again["aiDraft"], "草稿");
  EXPECT_EQ(again["reply"], "已发货");
  EXPECT_EQ(again["sentAt"], sent["sentAt"]);
  EXPECT_EQ(again["createdAt"], first["createdAt"]);
  EXPECT_EQ(again["buyer"], "B*");
  // A save replaces the message's content as a whole and does not merge: what the new input leaves
  // out becomes null.
  for (const char* cleared : {"orderId", "subject", "body", "receivedAt"}) {
    EXPECT_EQ(again[cleared], nullptr) << cleared;
  }
  EXPECT_NE(again["updatedAt"], "2000-01-01 00:00:00");
  // The store given in the second save must not make the message appear in that store's list
  // either.
  EXPECT_EQ(ok("list_buyer_messages", {{"storeId", "s2"}}), Json::array());

  std::vector<std::string> keys;
  for (const auto& [k, v] : again.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "storeId", "orderId", "buyer", "subject", "body",
                                            "aiDraft", "reply", "status", "receivedAt", "sentAt",
                                            "createdAt", "updatedAt"}));
}

TEST_F(CustomerTest, SavingWithoutIdAlwaysAddsAMessage) {
  Json input = {{"storeId", "s1"}, {"subject", "同一内容"}};
  std::string a = save_message(input);
  std::string b = save_message(input);
  // Equal content is not treated as a duplicate; without an id each save makes its own row.
  EXPECT_NE(a, b);
  // 36 characters is the length of a UUID in its usual text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(a.size(), 36u);
  EXPECT_EQ(ok("list_buyer_messages").size(), 2u);
  // An empty id is a caller's id like any other.
  EXPECT_EQ(save_message({{"id", ""}, {"storeId", "s1"}}), "");
  EXPECT_EQ(message("")["storeId"], "s1");

  EXPECT_EQ(err("save_buyer_message", {{"input", {{"storeId", " \t"}}}}),
            failure("INVALID_INPUT", "参数无效: store_id 不能为空"));
  EXPECT_EQ(err("save_buyer_message", {{"input", {{"buyer", "x"}}}}),
            Json("invalid args `input` for command `save_buyer_message`: missing field `storeId`"));
  // Two messages with new ids and the one with the empty id; the two refused saves added nothing.
  EXPECT_EQ(ok("list_buyer_messages").size(), 3u);
}

TEST_F(CustomerTest, MessagesListMostRecentlyUpdatedFirstPerStoreOrAll) {
  std::string a = save_message({{"storeId", "s1"}});
  std::string b = save_message({{"storeId", "s2"}});
  std::string c = save_message({{"storeId", "s1"}});
  // The times run against the order of creation, `a` being the oldest row but the latest updated,
  // so a list sorted by creation would fail.
  exec_sql("UPDATE buyer_message SET updated_at='2024-01-03 00:00:00' WHERE id=?1", a);
  exec_sql("UPDATE buyer_message SET updated_at='2024-01-02 00:00:00' WHERE id=?1", b);
  exec_sql("UPDATE buyer_message SET updated_at='2024-01-01 00:00:00' WHERE id=?1", c);
  EXPECT_EQ(ids(ok("list_buyer_messages")), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(ids(ok("list_buyer_messages", {{"storeId", nullptr}})),
            (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(ids(ok("list_buyer_messages", {{"storeId", "s1"}})), (std::vector<std::string>{a, c}));
  EXPECT_EQ(ids(ok("list_buyer_messages", {{"storeId", ""}})), std::vector<std::string>{});

  // A draft moves its message to the front.
  ok("set_message_draft", {{"id", c}, {"draft", "x"}});
  // Saving the draft sets the update time to now, which is later than the fixed times of 2024. `c`
  // goes from last to first and the other two keep their order.
  EXPECT_EQ(ids(ok("list_buyer_messages")), (std::vector<std::string>{c, a, b}));
}

TEST_F(CustomerTest, DraftAndReplyCheckTextThenId) {
  std::string id = save_message({{"storeId", "s1"}});
  struct Case {
    std::string command;
    std::string key;
    std::string id;
    std::string text;
    Json answer;
  };
  // Blank text is refused even when the id is unknown too, so the text is checked first. Blank
  // includes U+3000 and line breaks.
  const std::vector<Case> cases = {
      {"set_message_draft", "draft", "missing", "   ",
       failure("INVALID_INPUT", "参数无效: 草稿不能为空")},
      {"set_message_draft", "draft", id, "\u3000\n",
       failure("INVALID_INPUT", "参数无效: 草稿不能为空")},
      {"set_message_draft", "draft", "missing", "ok",
       failure("NOT_FOUND", "未找到: 消息不存在: missing")},
      {"send_message_reply", "reply", "missing", " ",
       failure("INVALID_INPUT", "参数无效: 回复内容不能为空")},
      {"send_message_reply", "reply", "missing", "ok",
       failure("NOT_FOUND", "未找到: 消息不存在: missing")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.id);
    EXPECT_EQ(err(c.command, {{"id", c.id}, {c.key, c.text}}), c.answer);
  }
  // The refused draft for this existing message must not have touched it.
  Json untouched = message(id);
  EXPECT_EQ(untouched["status"], "pending");
  EXPECT_EQ(untouched["aiDraft"], nullptr);

  // Trimming serves only to decide whether the text is blank. The draft is stored with its outer
  // spaces, and so is the reply below.
  EXPECT_EQ(ok("set_message_draft", {{"id", id}, {"draft", "  您好，已安排补发  "}}), nullptr);
  Json drafted = message(id);
  EXPECT_EQ(drafted["status"], "drafted");
  EXPECT_EQ(drafted["aiDraft"], "  您好，已安排补发  ");
  // A draft alone does not count as sending.
  EXPECT_EQ(drafted["sentAt"], nullptr);

  EXPECT_EQ(ok("send_message_reply", {{"id", id}, {"reply", " 第一次 "}}), nullptr);
  Json sent = message(id);
  EXPECT_EQ(sent["status"], "sent");
  EXPECT_EQ(sent["reply"], " 第一次 ");
  EXPECT_NE(sent["sentAt"], nullptr);

  // An old sending time shows that the second reply sets it again; otherwise both replies could
  // fall within the same second.
  exec_sql("UPDATE buyer_message SET sent_at='2000-01-01 00:00:00' WHERE id=?1", id);
  ok("send_message_reply", {{"id", id}, {"reply", "第二次"}});
  Json resent = message(id);
  EXPECT_EQ(resent["reply"], "第二次");
  EXPECT_NE(resent["sentAt"], "2000-01-01 00:00:00");

  // Drafting after a reply moves the status back to "drafted" but keeps the last reply and its
  // sending time.
  ok("set_message_draft", {{"id", id}, {"draft", "再起草"}});
  Json redrafted = message(id);
  EXPECT_EQ(redrafted["status"], "drafted");
  EXPECT_EQ(redrafted["reply"], "第二次");
  EXPECT_EQ(redrafted["sentAt"], resent["sentAt"]);
}

TEST_F(CustomerTest, GenerateReplyNeverDraftsAndTellsWhetherAKeyIsSet) {
  // Both outcomes are INTERNAL errors, so only the text tells a missing key from one that is set.
  const std::string missing_key = "未配置 LLM Key：请在「设置 → 模型配置」填入后再用 AI 起草";
  const std::string key_ready =
      "AI 客服回复代理接入中：Key 已就绪，生成端点将在后续接入（送 LLM 前正文先脱敏）";
  std::string id = save_message({{"storeId", "s1"}, {"body", "where is it"}});

  struct Case {
    Json setting;  // null: no entry
    std::string id;
    Json answer;
  };
  // The message is looked up before the key: an unknown id gives NOT_FOUND with and without a key.
  // An entry that is empty or blank, U+3000 included, counts as no key.
  const std::vector<Case> cases = {
      {nullptr, id, failure("INTERNAL", missing_key)},
      {"", id, failure("INTERNAL", missing_key)},
      {" \t\u3000", id, failure("INTERNAL", missing_key)},
      {"vault:llm", id, failure("INTERNAL", key_ready)},
      {"vault:llm", "missing", failure("NOT_FOUND", "未找到: 消息不存在: missing")},
      {nullptr, "missing", failure("NOT_FOUND", "未找到: 消息不存在: missing")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.dump() + " " + c.id);
    if (c.setting.is_null()) {
      // The first row has no entry to delete, so call() is used, which accepts either answer.
      call("delete_config", {{"key", "llm_api_key_ref"}});
    } else {
      ok("set_config", {{"key", "llm_api_key_ref"}, {"value", c.setting}});
    }
    EXPECT_EQ(err("generate_message_reply", {{"id", c.id}}), c.answer);
  }
  // Even the rows with a key set must leave the message pending and without a draft.
  Json after = message(id);
  EXPECT_EQ(after["status"], "pending");
  EXPECT_EQ(after["aiDraft"], nullptr);
}

TEST_F(CustomerTest, StatsCountNewNegativeReviewsAndMessagesByStatus) {
  // With no rows at all the counters are 0, not null.
  const Json zero = {{"negativeReviews", 0}, {"pendingMessages", 0}, {"repliedMessages", 0}};
  EXPECT_EQ(ok("customer_stats"), zero);

  add_review("s1", 3);                        // counts
  add_review("s1", 1);                        // counts
  add_review("s1", 4);                        // above 3
  // Its rating of 3 would count, so only the status can keep it out.
  std::string handled = add_review("s1", 3);  // handled
  ok("set_review_status", {{"id", handled}, {"status", "handled"}});
  add_review("s2", 2);  // other store

  save_message({{"storeId", "s1"}});  // pending
  std::string drafted = save_message({{"storeId", "s1"}});
  ok("set_message_draft", {{"id", drafted}, {"draft", "d"}});
  std::string sent = save_message({{"storeId", "s1"}});
  ok("send_message_reply", {{"id", sent}, {"reply", "r"}});
  std::string closed = save_message({{"storeId", "s1"}});
  // None of the commands in this test sets "closed", so it is written directly. Such a message
  // counts neither as pending nor as replied.
  exec_sql("UPDATE buyer_message SET status='closed' WHERE id=?1", closed);
  std::string other = save_message({{"storeId", "s2"}});
  ok("send_message_reply", {{"id", other}, {"reply", "r"}});

  struct Case {
    Json args;
    Json stats;
  };
  // Pending covers both "pending" and "drafted", so s1 has 2 from four messages, with one sent and
  // one closed. Negative reviews are those rated 3 or lower that are still "new": ratings 3 and 1
  // in s1 and 2 in s2 make 3. An unknown store gives zeros and no error.
  const std::vector<Case> cases = {
      {Json::object(), {{"negativeReviews", 3}, {"pendingMessages", 2}, {"repliedMessages", 2}}},
      {{{"storeId", nullptr}},
       {{"negativeReviews", 3}, {"pendingMessages", 2}, {"repliedMessages", 2}}},
      {{{"storeId", "s1"}},
       {{"negativeReviews", 2}, {"pendingMessages", 2}, {"repliedMessages", 1}}},
      {{{"storeId", "s2"}},
       {{"negativeReviews", 1}, {"pendingMessages", 0}, {"repliedMessages", 1}}},
      {{{"storeId", "no-such-store"}}, zero},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(ok("customer_stats", c.args), c.stats);
  }
}

}  // namespace
}  // namespace velstrand
