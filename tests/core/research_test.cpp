// Keyword research and product candidates through the dispatcher on a real
// data folder: the two scores (with their rounding of halves), ranking with
// stable ties, upserts on the natural key or the id, statuses and the store
// filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand {
namespace {

// Saves keywords and product candidates through the dispatcher, reads them back with the matching
// rank command and compares scores, order and stored members. The keyword() and candidate()
// helpers fill in the required members, so a test names only what it varies, and both return the
// id that the command answered. Two stores are added before each test, which gives the store
// filter something to separate. Where the outcome depends on time, a test first rewrites the
// timestamps with SQL, so that a kept value and a renewed one can be told apart.
class ResearchTest : public testing::DispatcherTest {
 protected:
  // The base class's SetUp has to be called by hand because this override replaces it; the stores
  // are then added to the environment it prepared.
  void SetUp() override {
    DispatcherTest::SetUp();
    add_stores({"s1", "s2"}, "A1PA6795UKMFR9");
  }

  // Upserts one keyword and returns the answered id. After a second save of the same store, word
  // and marketplace that id belongs to no row, so take the id from rank_keywords when the row
  // itself matters.
  std::string keyword(const std::string& store, const std::string& word, int64_t volume,
                      double relevance, double competition, const Json& extra = {}) {
    Json input = {{"storeId", store},           {"keyword", word},
                  {"marketplace", "DE"},        {"searchVolume", volume},
                  {"competition", competition}, {"relevance", relevance}};
    // An omitted `extra` is a null Json, and update() throws on anything but an object, hence the
    // check. Members of `extra` replace the ones above: {"marketplace", "FR"} turns the default
    // "DE" into "FR".
    if (extra.is_object()) input.update(extra);
    return ok("upsert_keyword", {{"input", input}}).get<std::string>();
  }

  // Saves a candidate of store s1 unless `input` says otherwise. With an "id" member of an
  // existing row the same call becomes an update, and candidate({}) passes null, which leaves just
  // the three defaults.
  std::string candidate(const Json& input) {
    Json full = {{"storeId", "s1"}, {"title", "候选"}, {"marketplace", "DE"}};
    if (input.is_object()) full.update(input);
    return ok("save_product_candidate", {{"input", full}}).get<std::string>();
  }

  // Takes one text member of each row in answer order, so a single comparison checks both the
  // content and the ranking. A null member would throw here, so it suits members that are set in
  // each row.
  static std::vector<std::string> column(const Json& rows, const char* member) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r[member].get<std::string>());
    return out;
  }

  // Builds the object form of a refusal. Arguments that cannot be decoded are answered with a
  // plain string instead, which is why the case tables hold the expected answer as Json.
  static Json failure(const char* code, const std::string& message) {
    return {{"code", code}, {"message", message}};
  }
};

// The expected figures follow min(volume / 50000, 1) * relevance * (1 - competition) * 100, with
// each factor held within 0 to 1 and the result rounded to two decimals. For "half volume" that is
// 0.5 * 0.8 * 0.5 * 100 = 20. For "over relevance" 1.7 counts as 1, and for "negative competition"
// -0.4 counts as 0, which gives 1 * 0.5 * 1 * 100 = 50.
TEST_F(ResearchTest, KeywordScores) {
  struct Case {
    const char* word;
    int64_t volume;
    double relevance;
    double competition;
    double score;
  };
  const std::vector<Case> cases = {
      {"half volume", 25000, 0.8, 0.5, 20},
      {"capped volume", 100000, 1, 0.2, 80},
      {"negative volume", -5, 1, 0, 0},
      {"odd figures", 12345, 0.77, 0.33, 12.74},
      {"full competition", 100000, 1, 1, 0},
      {"over competition", 100000, 1, 1.5, 0},
      {"over relevance", 50000, 1.7, 0, 100},
      {"negative competition", 50000, 0.5, -0.4, 50},
      // Exact halves go away from zero (62.5 -> 63, 112.5 -> 113).
      {"half up even", 2500, 0.125, 0, 0.63},
      {"half up odd", 1000, 0.75, 0.25, 1.13},
      // Two multiplications by 100: 103.4999.. stays below, 229.5 rounds up.
      {"two steps down", 575, 0.9, 0, 1.03},
      {"two steps up", 1275, 0.9, 0, 2.3},
  };
  // The words must differ from each other: store and marketplace are the same for all cases, so a
  // repeated word would overwrite an earlier row and the size check below would fail.
  for (const auto& c : cases) keyword("s1", c.word, c.volume, c.relevance, c.competition);
  Json ranked = ok("rank_keywords", {{"storeId", "s1"}});
  ASSERT_EQ(ranked.size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // Without this flag a keyword missing from the answer would go unnoticed, as the inner loop
    // would simply compare nothing.
    bool seen = false;
    for (const auto& r : ranked) {
      if (r["keyword"] != c.word) continue;
      seen = true;
      // Compared exactly, not within a tolerance, so an unrounded 12.737 in place of 12.74 fails.
      EXPECT_EQ(r["score"].get<double>(), c.score);
    }
    EXPECT_TRUE(seen);
  }
  for (size_t i = 1; i < ranked.size(); ++i) {
    EXPECT_GE(ranked[i - 1]["score"].get<double>(), ranked[i]["score"].get<double>());
  }
  // Checks the order of the members as well as their names. The expected list is not alphabetical,
  // so it holds only while Json keeps members in the order they were written.
  std::vector<std::string> keys;
  for (const auto& [k, v] : ranked[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "storeId", "keyword", "marketplace",
                                            "searchVolume", "competition", "relevance", "cpc",
                                            "source", "createdAt", "score"}));
}

// The expected scores fit four parts: 40 * min(sales / 3000, 1), 30 * margin held within 0 to 1,
// 20 * 50 / (50 + competitors) and 10 * 1000 / (1000 + reviewCount). "balanced" gives 20 + 7.5 +
// 10 + 5 = 42.5. "all zero" still gets 30, because no competitors and no reviewCount earn the last
// two parts in full. Negative counts act as 0, so "capped" reaches 40 + 30 + 20 + 10 = 100.
TEST_F(ResearchTest, CandidateScores) {
  struct Case {
    const char* title;
    int64_t sales;
    double margin;
    int64_t competitors;
    int64_t reviews;
    double score;
  };
  const std::vector<Case> cases = {
      {"balanced", 1500, 0.25, 50, 1000, 42.5},
      {"all zero", 0, 0, 0, 0, 30},
      {"capped", 6000, 2, -3, -7, 100},
      {"odd figures", 1000, 0.18, 120, 350, 32.02},
      {"negative margin", 1500, -0.5, 0, 0, 50},
      // 3004.5 hundredths: the half goes up to 30.05.
      {"half", 0, 0.0015, 0, 0, 30.05},
  };
  for (const auto& c : cases) {
    // Price and reviewAvg get the same non-zero values in each case, and the expected scores leave
    // no room for them: "all zero" is exactly 30 despite a price of 999.5.
    candidate({{"title", c.title},
               {"estMonthlySales", c.sales},
               {"estMargin", c.margin},
               {"competitionCount", c.competitors},
               {"reviewCount", c.reviews},
               {"price", 999.5},
               {"reviewAvg", 1.2}});
  }
  Json ranked = ok("rank_product_candidates");
  ASSERT_EQ(ranked.size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    for (const auto& r : ranked) {
      if (r["title"] == c.title) {
        EXPECT_EQ(r["score"].get<double>(), c.score);
      }
    }
  }
  // The full title list also catches a candidate missing from the answer, which the score loop
  // above would pass over in silence.
  EXPECT_EQ(column(ranked, "title"),
            (std::vector<std::string>{"capped", "negative margin", "balanced", "odd figures",
                                      "half", "all zero"}));
  std::vector<std::string> keys;
  for (const auto& [k, v] : ranked[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "storeId", "title", "asin", "category", "marketplace", "price",
                      "estMonthlySales", "competitionCount", "reviewAvg", "reviewCount",
                      "estMargin", "source", "status", "note", "createdAt", "updatedAt", "score"}));
}

TEST_F(ResearchTest, EqualKeywordScoresKeepSearchVolumeOrderPerStoreOrAll) {
  // All score 50; inserted out of volume order.
  keyword("s1", "small", 25000, 1, 0);
  // 40000 / 50000 * 1 * (1 - 0.375) is 0.8 * 0.625 = 0.5, so this row ties with "small" (0.5 * 1)
  // and "large" (1 * 0.5) although all three volumes differ. The larger volume then comes first.
  keyword("s2", "middle", 40000, 1, 0.375);
  keyword("s1", "large", 50000, 0.5, 0);
  keyword("s2", "top", 50000, 1, 0);  // 100

  struct Case {
    Json args;
    std::vector<std::string> expected;
  };
  // An absent and a null storeId both mean all stores. An empty string is a real filter value that
  // matches no store, and an unknown store gives an empty list, not an error.
  const std::vector<Case> cases = {
      {Json::object(), {"top", "large", "middle", "small"}},
      {{{"storeId", nullptr}}, {"top", "large", "middle", "small"}},
      {{{"storeId", "s1"}}, {"large", "small"}},
      {{{"storeId", "s2"}}, {"top", "middle"}},
      {{{"storeId", ""}}, {}},
      {{{"storeId", "no-such-store"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(column(ok("rank_keywords", c.args), "keyword"), c.expected);
  }
}

TEST_F(ResearchTest, EqualCandidateScoresKeepUpdateOrderPerStoreOrAll) {
  std::string a = candidate({{"title", "a"}});
  std::string b = candidate({{"title", "b"}, {"storeId", "s2"}});
  std::string c = candidate({{"title", "c"}});
  // A margin of 1 lifts this one to 60 while the other three stay at 30. It also gets the oldest
  // update time below, so its first place can come from the score alone.
  std::string best = candidate({{"title", "best"}, {"storeId", "s2"}, {"estMargin", 1}});
  // Fixed times a day apart replace the real ones, since saves made within the same second would
  // leave the order of the ties open.
  exec_sql("UPDATE product_candidate SET updated_at='2024-01-01 00:00:00' WHERE id=?1", c);
  exec_sql("UPDATE product_candidate SET updated_at='2024-01-02 00:00:00' WHERE id=?1", b);
  exec_sql("UPDATE product_candidate SET updated_at='2024-01-03 00:00:00' WHERE id=?1", a);
  exec_sql("UPDATE product_candidate SET updated_at='2023-01-01 00:00:00' WHERE id=?1", best);

  struct Case {
    Json args;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {Json::object(), {"best", "a", "b", "c"}},
      {{{"storeId", nullptr}}, {"best", "a", "b", "c"}},
      {{{"storeId", "s1"}}, {"a", "c"}},
      {{{"storeId", "s2"}}, {"best", "b"}},
      {{{"storeId", ""}}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args.dump());
    EXPECT_EQ(column(ok("rank_product_candidates", k.args), "title"), k.expected);
  }

  // Saving c again gives it the newest update time: first among the ties.
  EXPECT_EQ(candidate({{"id", c}, {"title", "c"}}), c);
  EXPECT_EQ(column(ok("rank_product_candidates", {{"storeId", "s1"}}), "title"),
            (std::vector<std::string>{"c", "a"}));
}

// The natural key is store, keyword and marketplace. A second save keeps the row's id and creation
// time and replaces the rest, including members it omits: cpc falls back to null.
TEST_F(ResearchTest, UpsertKeywordKeepsFirstIdAndAnswersAFreshOne) {
  std::string first =
      keyword("s1", "yoga mat", 1000, 0.5, 0.5, {{"cpc", 0.85}, {"source", "keepa"}});
  exec_sql("UPDATE keyword_research SET created_at='2024-01-01 00:00:00'");
  std::string second = keyword("s1", "yoga mat", 30000, 0.9, 0.1);
  EXPECT_NE(first, second);
  EXPECT_EQ(second.size(), 36u);

  Json rows = ok("rank_keywords", {{"storeId", "s1"}});
  ASSERT_EQ(rows.size(), 1u);
  Json row = rows[0];
  EXPECT_EQ(row["id"], first);  // the answered id names no row
  EXPECT_EQ(row["createdAt"], "2024-01-01 00:00:00");
  EXPECT_EQ(row["searchVolume"], 30000);
  EXPECT_EQ(row["relevance"], 0.9);
  EXPECT_EQ(row["competition"], 0.1);
  EXPECT_EQ(row["cpc"], nullptr);
  EXPECT_EQ(row["source"], "manual");  // an omitted source is "manual" again
  EXPECT_EQ(row["marketplace"], "DE");

  // Another marketplace, letter case or trailing space is another row.
  keyword("s1", "yoga mat", 1, 1, 0, {{"marketplace", "FR"}});
  keyword("s1", "Yoga mat", 1, 1, 0);
  keyword("s1", "yoga mat ", 1, 1, 0, {{"source", ""}});
  Json all = ok("rank_keywords", {{"storeId", "s1"}});
  EXPECT_EQ(all.size(), 4u);
  // The three rows of volume 1 score 1 / 50000 * 100 = 0.002, rounded to 0, and tie on volume too.
  // The one with the empty source was inserted last and is expected last. An explicit "" is stored
  // as given, unlike an omitted source.
  EXPECT_EQ(all.back()["source"], "");
}

TEST_F(ResearchTest, KeywordInputChecks) {
  const std::string prefix = "invalid args `input` for command `upsert_keyword`: ";
  struct Case {
    Json input;
    Json answer;
  };
  // Decoding comes before the blank check, and its message names the first member that fails: an
  // input with neither storeId nor keyword reports storeId. The ideographic space U+3000 counts as
  // blank. A null is refused for a number, though leaving the number out is fine.
  const std::vector<Case> cases = {
      {{{"storeId", " "}, {"keyword", "k"}, {"marketplace", "US"}},
       failure("INVALID_INPUT", "参数无效: store_id / keyword 不能为空")},
      {{{"storeId", "s1"}, {"keyword", "\u3000"}, {"marketplace", "US"}},
       failure("INVALID_INPUT", "参数无效: store_id / keyword 不能为空")},
      {{{"storeId", "s1"}, {"keyword", "k"}}, prefix + "missing field `marketplace`"},
      {{{"marketplace", "US"}}, prefix + "missing field `storeId`"},
      {{{"storeId", "s1"}, {"keyword", "k"}, {"marketplace", "US"}, {"searchVolume", 1.5}},
       prefix + "invalid type: floating point `1.5`, expected i64"},
      {{{"storeId", "s1"}, {"keyword", "k"}, {"marketplace", "US"}, {"competition", nullptr}},
       prefix + "invalid type: null, expected f64"},
      {Json::array({"s1", "k", "US"}),
       prefix + "invalid length 3, expected struct KeywordInput with 8 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    EXPECT_EQ(err("upsert_keyword", {{"input", c.input}}), c.answer);
  }
  // No refused input may leave a row behind. The table being empty here is also what makes [0]
  // below the row of the next upsert.
  EXPECT_EQ(ok("rank_keywords"), Json::array());

  // Defaults: numbers 0, cpc null, source "manual"; a blank marketplace is accepted.
  ok("upsert_keyword", {{"input", {{"storeId", "s1"}, {"keyword", "k"}, {"marketplace", ""}}}});
  Json row = ok("rank_keywords")[0];
  EXPECT_EQ(row["searchVolume"], 0);
  EXPECT_EQ(row["score"], 0.0);
  EXPECT_EQ(row["source"], "manual");
}

TEST_F(ResearchTest, SavingACandidateAgainKeepsStatusStoreAndCreation) {
  std::string id = candidate({{"asin", "B0X"},
                              {"category", "家居"},
                              {"note", "样品已到"},
                              {"source", "keepa"},
                              {"price", 19.99}});
  EXPECT_EQ(id.size(), 36u);
  // Status has a command of its own. Setting it away from the initial "candidate" makes a reset by
  // the second save visible.
  ok("set_candidate_status", {{"id", id}, {"status", "selected"}});
  exec_sql(
      "UPDATE product_candidate SET created_at='2024-01-01 00:00:00', "
      "updated_at='2024-01-01 00:00:00'");

  // Saving under an existing id ignores the new storeId and keeps status and creation time. The
  // other members are replaced, and omitted ones return to their defaults: price 19.99 becomes 0
  // and the note becomes null.
  EXPECT_EQ(candidate({{"id", id}, {"storeId", "s2"}, {"title", "新标题"}}), id);
  Json rows = ok("rank_product_candidates");
  ASSERT_EQ(rows.size(), 1u);
  Json row = rows[0];
  EXPECT_EQ(row["storeId"], "s1");
  EXPECT_EQ(row["status"], "selected");
  EXPECT_EQ(row["title"], "新标题");
  EXPECT_EQ(row["createdAt"], "2024-01-01 00:00:00");
  EXPECT_NE(row["updatedAt"], "2024-01-01 00:00:00");
  EXPECT_EQ(row["source"], "manual");
  for (const char* cleared : {"asin", "category", "note"}) EXPECT_EQ(row[cleared], nullptr);
  EXPECT_EQ(row["price"], 0.0);

  const std::string prefix = "invalid args `input` for command `save_product_candidate`: ";
  struct Case {
    Json input;
    Json answer;
  };
  const std::vector<Case> cases = {
      {{{"storeId", "s1"}, {"marketplace", "US"}}, prefix + "missing field `title`"},
      {{{"storeId", "s1"}, {"title", "  "}, {"marketplace", "US"}},
       failure("INVALID_INPUT", "参数无效: store_id / title 不能为空")},
      {{{"storeId", ""}, {"title", "t"}, {"marketplace", "US"}},
       failure("INVALID_INPUT", "参数无效: store_id / title 不能为空")},
      {{{"storeId", "s1"}, {"title", "t"}, {"marketplace", "US"}, {"reviewCount", 2.5}},
       prefix + "invalid type: floating point `2.5`, expected i64"},
      {{{"storeId", "s1"}, {"title", "t"}, {"marketplace", "US"}, {"price", nullptr}},
       prefix + "invalid type: null, expected f64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.dump());
    EXPECT_EQ(err("save_product_candidate", {{"input", c.input}}), c.answer);
  }
  EXPECT_EQ(ok("rank_product_candidates").size(), 1u);
}

TEST_F(ResearchTest, CandidateStatusTakesOnlyTheFourNames) {
  std::string id = candidate({});
  struct Case {
    std::string id;
    std::string status;
    Json answer;  // null on success
  };
  // The status is checked before the id is looked up, so "nope" with "Selected" is an invalid
  // input and only "nope" with a valid name is not found. Names must match exactly: case counts
  // and a trailing space is not trimmed.
  const std::vector<Case> cases = {
      {id, "Selected", failure("INVALID_INPUT", "参数无效: 非法选品状态: Selected")},
      {"nope", "Selected", failure("INVALID_INPUT", "参数无效: 非法选品状态: Selected")},
      {id, "shortlist ", failure("INVALID_INPUT", "参数无效: 非法选品状态: shortlist ")},
      {"nope", "selected", failure("NOT_FOUND", "未找到: 选品候选不存在: nope")},
      {id, "rejected", nullptr},
      {id, "candidate", nullptr},
      {id, "selected", nullptr},
      {id, "shortlist", nullptr},
      {id, "shortlist", nullptr},
  };
  std::string current = "candidate";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.status);
    // Reset before each call, so that a renewed time shows even when calls fall within the same
    // second, and a refused call can be seen to leave it alone.
    exec_sql("UPDATE product_candidate SET updated_at='2000-01-01 00:00:00'");
    auto a = call("set_candidate_status", {{"id", c.id}, {"status", c.status}});
    EXPECT_EQ(a.ok, c.answer.is_null());
    // A successful call answers null, so the same comparison serves both outcomes.
    EXPECT_EQ(a.value, c.answer);
    Json row = ok("rank_product_candidates")[0];
    if (a.ok) {
      current = c.status;
      EXPECT_NE(row["updatedAt"], "2000-01-01 00:00:00");  // renewed, also for the same status
    } else {
      EXPECT_EQ(row["updatedAt"], "2000-01-01 00:00:00");
    }
    // `current` moves on only after a success, so after a refusal this expects the status set by
    // the last accepted call.
    EXPECT_EQ(row["status"], current);
  }
}

}  // namespace
}  // namespace velstrand
