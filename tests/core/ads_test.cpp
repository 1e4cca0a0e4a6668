// Advertising commands through the dispatcher on a real data folder: search
// term upserts and their acos, bid suggestions and their texts, change plans
// through approval, the daily cap on applied plans, and rollback.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand::testing {
namespace {

// Each helper wraps one command, so the tests read as sequences of commands. The tests use ok()
// where a command must succeed, err() where it must fail, and call() where either may happen.
class AdsTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    add_stores({"store-a", "store-b"});
  }

  // Leaves out campaign, ad group and report date. A row without them matches no earlier row, so
  // each call adds a new one.
  std::string term(const std::string& store, const std::string& search_term, double spend,
                   double sales, int orders) {
    return ok("upsert_ad_search_term", {{"input",
                                         {{"storeId", store},
                                          {"searchTerm", search_term},
                                          {"spend", spend},
                                          {"sales", sales},
                                          {"orders", orders}}}})
        .get<std::string>();
  }

  std::string plan(const std::string& store, const std::string& target = "cup") {
    return ok("create_ad_change_plan",
              {{"input", {{"storeId", store}, {"planType", "bid_down"}, {"target", target}}}})
        .get<std::string>();
  }

  // Takes the plan from draft to approved, the one status from which it can be applied.
  std::string approved_plan(const std::string& store) {
    auto id = plan(store);
    ok("approve_ad_change_plan", {{"id", id}, {"approver", "alice"}});
    return id;
  }

  // Searches the unfiltered list, so store and status do not matter. An unknown id records a
  // failure and yields null.
  Json plan_by_id(const std::string& id) {
    for (const auto& p : ok("list_ad_change_plans")) {
      if (p["id"] == id) return p;
    }
    ADD_FAILURE() << "no plan " << id;
    return nullptr;
  }

  // Keeps the order of the rows, which lets the tests check sorting by comparing plain lists.
  static std::vector<std::string> terms_of(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["searchTerm"].get<std::string>());
    return out;
  }
};

TEST_F(AdsTest, UpsertComputesAcosFromSpendAndSales) {
  struct Case {
    double spend, sales;
    Json acos;
  };
  // Acos is spend divided by sales: 50 / 200 gives 0.25. With sales of zero or less there is no
  // ratio and the field is null, while zero spend on real sales is a true 0.0.
  const std::vector<Case> cases = {
      {50, 200, 0.25}, {50, 0, nullptr}, {50, -10, nullptr}, {0, 40, 0.0}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // A store of its own per case means that the list holds exactly one row. These names were not
    // added in SetUp, so an upsert does not depend on a known store.
    std::string store = "acos-" + std::to_string(i);
    term(store, "t", c.spend, c.sales, 1);
    auto rows = ok("list_ad_search_terms", {{"storeId", store}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["acos"], c.acos) << "spend " << c.spend << " sales " << c.sales;
  }
}

TEST_F(AdsTest, UpsertOnSameKeyKeepsFirstIdAndTakesNewFigures) {
  Json input = {{"storeId", "store-a"}, {"campaign", "C1"},
                {"adGroup", "G1"},      {"searchTerm", "mug"},
                {"impressions", 100},   {"clicks", 10},
                {"spend", 20.0},        {"sales", 40.0},
                {"orders", 2},          {"reportDate", "2026-07-01"}};
  auto first = ok("upsert_ad_search_term", {{"input", input}}).get<std::string>();
  input["impressions"] = 300;
  input["clicks"] = 30;
  input["spend"] = 30.0;
  // The first figures give an acos of 20 / 40 = 0.5. Sales of zero must turn it into null, which
  // shows that it is computed again on update.
  input["sales"] = 0.0;
  input["orders"] = 0;
  auto second = ok("upsert_ad_search_term", {{"input", input}}).get<std::string>();
  // The second call answers with a new id although the stored row keeps the first one, so the
  // returned id does not identify the row after an update.
  EXPECT_NE(first, second);

  auto rows = ok("list_ad_search_terms", {{"storeId", "store-a"}});
  ASSERT_EQ(rows.size(), 1u);
  // The whole row is compared, so a missing or an additional field fails as well.
  EXPECT_EQ(rows[0], Json::parse(R"({"id":")" + first + R"(","storeId":"store-a","campaign":"C1",
      "adGroup":"G1","searchTerm":"mug","impressions":300,"clicks":30,"spend":30.0,"sales":0.0,
      "orders":0,"acos":null,"reportDate":"2026-07-01"})"));
}

TEST_F(AdsTest, UpsertWithAnAbsentKeyPartAlwaysAddsARow) {
  // A missing part does not match another missing part. The same input sent twice therefore leaves
  // two rows, where a complete key would leave one.
  for (const char* absent : {"campaign", "adGroup", "reportDate"}) {
    // Each absent part gets its own store, so the row counts do not mix.
    Json input = {{"storeId", std::string("null-") + absent},
                  {"campaign", "C"},
                  {"adGroup", "G"},
                  {"searchTerm", "mug"},
                  {"reportDate", "2026-07-01"}};
    input.erase(absent);
    ok("upsert_ad_search_term", {{"input", input}});
    ok("upsert_ad_search_term", {{"input", input}});
    EXPECT_EQ(ok("list_ad_search_terms", {{"storeId", input["storeId"]}}).size(), 2u) << absent;
  }
}

TEST_F(AdsTest, UpsertRefusesBlankStoreOrTermAndWritesNothing) {
  // A value made up of whitespace counts as blank, and that includes the ideographic space U+3000.
  const std::vector<Json> inputs = {
      {{"storeId", "store-a"}, {"searchTerm", "  "}},
      {{"storeId", "store-a"}, {"searchTerm", "\u3000\t"}},
      {{"storeId", " "}, {"searchTerm", "mug"}},
      {{"storeId", ""}, {"searchTerm", "mug"}},
  };
  for (const auto& input : inputs) {
    EXPECT_EQ(
        err("upsert_ad_search_term", {{"input", input}}),
        (Json{{"code", "INVALID_INPUT"}, {"message", "参数无效: store_id / search_term 不能为空"}}))
        << input.dump();
  }
  // Checked without a store filter, so a row saved under a blank store would show up too.
  EXPECT_TRUE(ok("list_ad_search_terms").empty());
}

TEST_F(AdsTest, SearchTermInputIsCheckedByTheArgumentReader) {
  struct Case {
    Json input;
    std::string reason;
  };
  // Nothing is converted: 1.5 is not cut to an integer and "3" is not parsed. An explicit null for
  // spend is refused even though the field may be left out.
  const std::vector<Case> cases = {
      {{{"storeId", "store-a"}}, "missing field `searchTerm`"},
      {{{"storeId", "store-a"}, {"searchTerm", "mug"}, {"clicks", 1.5}},
       "invalid type: floating point `1.5`, expected i64"},
      {{{"storeId", "store-a"}, {"searchTerm", "mug"}, {"spend", nullptr}},
       "invalid type: null, expected f64"},
      {{{"storeId", "store-a"}, {"searchTerm", "mug"}, {"orders", "3"}},
       "invalid type: string \"3\", expected i64"},
  };
  for (const auto& c : cases) {
    // These errors are plain strings, while the command's own refusals are objects with a code and
    // a message. Callers have to handle both shapes.
    EXPECT_EQ(err("upsert_ad_search_term", {{"input", c.input}}),
              "invalid args `input` for command `upsert_ad_search_term`: " + c.reason);
  }
  EXPECT_TRUE(ok("list_ad_search_terms").empty());
}

TEST_F(AdsTest, ListsFilterByStoreWithTheSameOrder) {
  // The stores alternate and spend does not follow insertion order within the whole set. The
  // expected lists can come only from sorting by spend, highest first.
  term("store-a", "a-low", 1, 0, 0);
  term("store-b", "b-mid", 7, 0, 0);
  term("store-a", "a-high", 9, 0, 0);
  term("store-b", "b-top", 12, 0, 0);

  EXPECT_EQ(terms_of(ok("list_ad_search_terms")),
            (std::vector<std::string>{"b-top", "a-high", "b-mid", "a-low"}));
  // An explicit null means the same as leaving the store out.
  EXPECT_EQ(terms_of(ok("list_ad_search_terms", {{"storeId", nullptr}})),
            terms_of(ok("list_ad_search_terms")));
  EXPECT_EQ(terms_of(ok("list_ad_search_terms", {{"storeId", "store-a"}})),
            (std::vector<std::string>{"a-high", "a-low"}));
  EXPECT_EQ(terms_of(ok("list_ad_search_terms", {{"storeId", "store-b"}})),
            (std::vector<std::string>{"b-top", "b-mid"}));
  // An empty string is a real filter value that matches no store, not a request for all of them.
  EXPECT_TRUE(ok("list_ad_search_terms", {{"storeId", ""}}).empty());

  // Suggestions follow the same filter and order.
  EXPECT_EQ(terms_of(ok("ppc_suggestions", {{"acosTarget", 0.3}})),
            (std::vector<std::string>{"b-top", "a-high", "b-mid"}));
  EXPECT_EQ(terms_of(ok("ppc_suggestions", {{"storeId", "store-a"}, {"acosTarget", 0.3}})),
            (std::vector<std::string>{"a-high"}));
  EXPECT_TRUE(ok("ppc_suggestions", {{"storeId", ""}, {"acosTarget", 0.3}}).empty());
}

struct TermRow {
  std::string term;
  double spend, sales;
  int orders;
};
// Together with the search term these are all the fields of a suggestion. metric holds the spend
// for "negate" and the acos for the other kinds.
struct Expected {
  std::string term, kind, reason;
  double metric;
};
struct SuggestionCase {
  std::string name;
  // A fraction, not a percentage: 0.25 appears in the texts as 25.0%.
  double target;
  std::vector<TermRow> terms;
  std::vector<Expected> expected;  // in descending spend
};

// The cases fix three rules, tried in this order: no orders and a spend of at least 5, then an
// acos above 1.5 times the target, then at least 3 orders with an acos below 0.7 times the target.
// A term yields one suggestion at most.
TEST_F(AdsTest, SuggestionRulesKindsAndTexts) {
  // In "first rule wins" the acos is 12.5 / 6.25 = 2.0, far over 0.45, yet the missing orders
  // decide. In "limits are strict" 3 / 4 = 0.75 equals 1.5 times 0.5 and 0.7 / 2 = 0.35 equals 0.7
  // times 0.5, so neither term gets a suggestion. With a target of zero any positive acos is too
  // high, while an acos of 0 is not. A sales figure of -1 gives no acos, so "returned" matches
  // nothing.
  const std::vector<SuggestionCase> cases = {
      {"negate at exactly 5.00",
       0.3,
       {{"five", 5.0, 0, 0}, {"under", 4.99, 0, 0}},
       {{"five", "negate", "花费 $5.00 且 0 出单，建议否定", 5.0}}},
      {"first rule wins",
       0.3,
       {{"both", 12.5, 6.25, 0}},
       {{"both", "negate", "花费 $12.50 且 0 出单，建议否定", 12.5}}},
      {"bid down above one and a half times the target",
       0.25,
       {{"high", 45.6, 100, 2}},
       {{"high", "bid_down", "ACOS 45.6% 超目标 25.0%，建议降价", 0.456}}},
      {"limits are strict",
       0.5,
       {{"at-bid-limit", 3, 4, 1},
        {"harvest", 1, 10, 4},
        {"too-few-orders", 0.9, 9, 2},
        {"at-harvest-limit", 0.7, 2, 5}},
       {{"harvest", "harvest", "出单 4 且 ACOS 10.0% 低，建议收割/加价", 0.1}}},
      {"zero target",
       0,
       {{"some", 1, 100, 1}, {"free", 0, 10, 1}, {"unsold", 2, 0, 0}},
       {{"some", "bid_down", "ACOS 1.0% 超目标 0.0%，建议降价", 0.01}}},
      {"no acos and small spend", 0.3, {{"quiet", 4.5, 0, 0}, {"returned", 3, -1, 2}}, {}},
      // Exact binary halves round to the even digit.
      {"halves",
       0.0125,
       {{"neg-even", 5.125, 0, 0},
        {"neg-odd", 5.375, 0, 0},
        {"bid-even", 1, 16, 1},
        {"bid-odd", 0.75, 4, 1}},
       {{"neg-odd", "negate", "花费 $5.38 且 0 出单，建议否定", 5.375},
        {"neg-even", "negate", "花费 $5.12 且 0 出单，建议否定", 5.125},
        {"bid-even", "bid_down", "ACOS 6.2% 超目标 1.2%，建议降价", 0.0625},
        {"bid-odd", "bid_down", "ACOS 18.8% 超目标 1.2%，建议降价", 0.1875}}},
      {"harvest halves",
       0.5,
       {{"h-even", 2.5, 8, 3}, {"h-odd", 1.5, 8, 3}},
       {{"h-even", "harvest", "出单 3 且 ACOS 31.2% 低，建议收割/加价", 0.3125},
        {"h-odd", "harvest", "出单 3 且 ACOS 18.8% 低，建议收割/加价", 0.1875}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    // Rows stay in the database between cases, so each case works under its own store name.
    std::string store = "sugg-" + std::to_string(i);
    for (const auto& t : c.terms) term(store, t.term, t.spend, t.sales, t.orders);
    auto got = ok("ppc_suggestions", {{"storeId", store}, {"acosTarget", c.target}});
    // Stops the test on a wrong count, because the loop below indexes the expected list by the
    // position in the answer.
    ASSERT_EQ(got.size(), c.expected.size()) << got.dump();
    for (size_t k = 0; k < got.size(); ++k) {
      const auto& e = c.expected[k];
      EXPECT_EQ(got[k]["searchTerm"], e.term);
      EXPECT_EQ(got[k]["kind"], e.kind);
      EXPECT_EQ(got[k]["reason"], e.reason);
      EXPECT_DOUBLE_EQ(got[k]["metric"].get<double>(), e.metric);
      // Exactly four fields: the three texts and the metric. A new field in the answer has to be
      // added here.
      EXPECT_EQ(got[k].size(), 4u);
    }
  }
}

TEST_F(AdsTest, SuggestionsNeedATarget) {
  // The store may be left out, but the target has no default.
  EXPECT_EQ(err("ppc_suggestions", {{"storeId", "store-a"}}),
            "invalid args `acosTarget` for command `ppc_suggestions`: command ppc_suggestions "
            "missing required key acosTarget");
  EXPECT_EQ(err("ppc_suggestions", {{"acosTarget", "0.3"}}),
            "invalid args `acosTarget` for command `ppc_suggestions`: invalid type: string "
            "\"0.3\", expected f64");
}

TEST_F(AdsTest, CreatePlanChecksStoreAndTargetOnly) {
  // An empty plan type is accepted, and the current and proposed values are free text. The
  // simulated impact looks like JSON but is stored and returned as a string.
  auto id = ok("create_ad_change_plan", {{"input",
                                          {{"storeId", "store-a"},
                                           {"planType", ""},
                                           {"target", "mug"},
                                           {"currentValue", "1.20"},
                                           {"proposedValue", "0.90"},
                                           {"reason", "acos high"},
                                           {"simulatedImpact", "{\"acos\":-0.05}"}}}})
                .get<std::string>();
  auto p = plan_by_id(id);
  EXPECT_EQ(p["storeId"], "store-a");
  EXPECT_EQ(p["planType"], "");
  EXPECT_EQ(p["target"], "mug");
  EXPECT_EQ(p["currentValue"], "1.20");
  EXPECT_EQ(p["proposedValue"], "0.90");
  EXPECT_EQ(p["reason"], "acos high");
  EXPECT_EQ(p["simulatedImpact"], "{\"acos\":-0.05}");
  EXPECT_EQ(p["status"], "draft");
  // Null until somebody decides on the plan, just as appliedAt is null until it is applied.
  EXPECT_EQ(p["approver"], nullptr);
  EXPECT_TRUE(p["createdAt"].is_string());
  EXPECT_EQ(p["appliedAt"], nullptr);

  for (const auto& [store, target] : std::vector<std::pair<std::string, std::string>>{
           {"store-a", " \n"}, {"", "mug"}, {"\u3000", "mug"}}) {
    EXPECT_EQ(
        err("create_ad_change_plan",
            {{"input", {{"storeId", store}, {"planType", "negate"}, {"target", target}}}}),
        (Json{{"code", "INVALID_INPUT"}, {"message", "参数无效: store_id / target 不能为空"}}));
  }
  // Only the first plan exists, so the refused ones left nothing behind.
  EXPECT_EQ(ok("list_ad_change_plans").size(), 1u);
  // The plan type may be empty but not absent. This check belongs to the argument reader, hence
  // the plain string.
  EXPECT_EQ(err("create_ad_change_plan", {{"input", {{"storeId", "store-a"}, {"target", "x"}}}}),
            "invalid args `input` for command `create_ad_change_plan`: missing field `planType`");
}

TEST_F(AdsTest, PlanLifecycleKeepsApproverAndAppliedTime) {
  auto id = plan("store-a");
  ok("approve_ad_change_plan", {{"id", id}, {"approver", "alice"}});
  EXPECT_EQ(plan_by_id(id)["status"], "approved");
  EXPECT_EQ(plan_by_id(id)["approver"], "alice");

  EXPECT_EQ(ok("apply_ad_change_plan", {{"id", id}}), nullptr);
  auto applied = plan_by_id(id);
  EXPECT_EQ(applied["status"], "applied");
  ASSERT_TRUE(applied["appliedAt"].is_string());

  EXPECT_EQ(ok("rollback_ad_change_plan", {{"id", id}}), nullptr);
  auto rolled = plan_by_id(id);
  EXPECT_EQ(rolled["status"], "rolled_back");
  EXPECT_EQ(rolled["approver"], "alice");
  // Rolling back changes the status but keeps the applied time. Whoever counts applied plans must
  // look at the status too, as the daily cap does.
  EXPECT_EQ(rolled["appliedAt"], applied["appliedAt"]);

  auto rejected = plan("store-a");
  // The approver may be blank. It is then stored as an empty string, which differs from the null
  // of an undecided plan.
  EXPECT_EQ(ok("reject_ad_change_plan", {{"id", rejected}, {"approver", ""}}), nullptr);
  EXPECT_EQ(plan_by_id(rejected)["status"], "rejected");
  EXPECT_EQ(plan_by_id(rejected)["approver"], "");
}

TEST_F(AdsTest, WrongStatusOrUnknownIdIsRefusedAndChangesNothing) {
  struct Case {
    std::vector<std::string> path;  // commands that bring the plan to its status
    std::string command;
    std::string message;
  };
  // The allowed moves are draft to approved or rejected, approved to applied, and applied to
  // rolled_back. Nothing leads out of rejected or rolled_back. The message names both the present
  // status and the one needed.
  const std::vector<Case> cases = {
      {{"approve"}, "approve", "计划当前状态 approved，非法状态流转（需 draft）"},
      {{"approve"}, "reject", "计划当前状态 approved，非法状态流转（需 draft）"},
      {{}, "apply", "计划当前状态 draft，非法状态流转（需 approved）"},
      {{"approve"}, "rollback", "计划当前状态 approved，非法状态流转（需 applied）"},
      {{"reject"}, "apply", "计划当前状态 rejected，非法状态流转（需 approved）"},
      {{"reject"}, "approve", "计划当前状态 rejected，非法状态流转（需 draft）"},
      {{"approve", "apply", "rollback"},
       "apply",
       "计划当前状态 rolled_back，非法状态流转（需 approved）"},
      {{"approve", "apply", "rollback"},
       "rollback",
       "计划当前状态 rolled_back，非法状态流转（需 applied）"},
      {{"approve", "apply"}, "approve", "计划当前状态 applied，非法状态流转（需 draft）"},
  };
  // Turns a short step name into the full command and adds an approver for the two commands that
  // take one. It returns the answer, so that refusals can be compared in full.
  auto run = [&](const std::string& step, const std::string& id, bool expect_ok) {
    Json args = {{"id", id}};
    if (step == "approve" || step == "reject") args["approver"] = "bob";
    auto answer = call(step + "_ad_change_plan", args);
    EXPECT_EQ(answer.ok, expect_ok) << step << " -> " << answer.value.dump();
    return answer.value;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " after " + std::to_string(c.path.size()) + " steps");
    auto id = plan("store-a");
    for (const auto& step : c.path) run(step, id, true);
    // A snapshot of the whole plan. Comparing it afterwards also catches a refused command that
    // changed the approver or the applied time.
    auto before = plan_by_id(id);
    EXPECT_EQ(run(c.command, id, false),
              (Json{{"code", "INVALID_INPUT"}, {"message", "参数无效: " + c.message}}));
    EXPECT_EQ(plan_by_id(id), before);
  }
  // An unknown id gets a different code from a wrong status, the same one for each of the four
  // commands.
  for (const char* command : {"approve", "reject", "apply", "rollback"}) {
    EXPECT_EQ(run(command, "no-such-plan", false),
              (Json{{"code", "NOT_FOUND"}, {"message", "未找到: 变更计划 no-such-plan 不存在"}}));
  }
}

TEST_F(AdsTest, DailyCapCountsTodaysStillAppliedPlansOfTheStore) {
  // Not counted: another store's plans today, and this store's plans of yesterday.
  for (int i = 0; i < 50; ++i) {
    // Written straight into the table. The status and time are set by hand, without passing
    // through approval or the cap.
    exec_sql(
        "INSERT INTO ad_change_plan (id, store_id, plan_type, target, status, applied_at) "
        "VALUES (?1, 'store-b', 'negate', 't', 'applied', datetime('now','localtime'))",
        "other-" + std::to_string(i));
    // One day earlier in local time, the same clock as the rows above, so these plans fall on
    // another calendar day.
    exec_sql(
        "INSERT INTO ad_change_plan (id, store_id, plan_type, target, status, applied_at) "
        "VALUES (?1, 'store-a', 'negate', 't', 'applied', datetime('now','localtime','-1 day'))",
        "old-" + std::to_string(i));
  }
  std::vector<std::string> ids;
  // One more than the cap of 50, so that the last one has to be refused.
  for (int i = 0; i < 51; ++i) ids.push_back(approved_plan("store-a"));
  for (int i = 0; i < 50; ++i) {
    // All 50 succeed next to 50 plans of yesterday and 50 of the other store, which shows that
    // neither group is counted.
    ASSERT_TRUE(call("apply_ad_change_plan", {{"id", ids[i]}}).ok) << "plan " << i;
  }
  // The 50 plans of yesterday and the 50 just applied.
  EXPECT_EQ(ok("list_ad_change_plans", {{"storeId", "store-a"}, {"status", "applied"}}).size(),
            100u);

  auto over = ids[50];
  EXPECT_EQ(err("apply_ad_change_plan", {{"id", over}}),
            (Json{{"code", "INVALID_INPUT"},
                  {"message", "参数无效: 已达每日变更上限（50），请明日再试或人工核查"}}));
  // A refusal by the cap leaves the plan approved, so it can be applied later without a new
  // approval, as happens below.
  EXPECT_EQ(plan_by_id(over)["status"], "approved");
  EXPECT_EQ(plan_by_id(over)["appliedAt"], nullptr);

  // A plan rolled back today frees its place.
  ok("rollback_ad_change_plan", {{"id", ids[0]}});
  EXPECT_EQ(ok("apply_ad_change_plan", {{"id", over}}), nullptr);
  EXPECT_EQ(plan_by_id(over)["status"], "applied");

  // The other store's own 50 of today fill its cap.
  exec_sql(
      "INSERT INTO ad_change_plan (id, store_id, plan_type, target, status) VALUES "
      "('other-next', 'store-b', 'negate', 't', 'approved')");
  // Store-b has applied nothing through the command. Its 50 inserted rows alone reach the cap, so
  // the count comes from the table.
  EXPECT_EQ(err("apply_ad_change_plan", {{"id", "other-next"}})["code"], "INVALID_INPUT");
}

TEST_F(AdsTest, PlanListFiltersByStoreAndStatusNewestFirst) {
  struct Row {
    const char* id;
    const char* store;
    const char* status;
    const char* created;
  };
  // Creation times rise with the ids, so newest first means p5 down to p1.
  const std::vector<Row> rows = {
      {"p1", "store-a", "draft", "2026-07-01 09:00:00"},
      {"p2", "store-b", "approved", "2026-07-02 09:00:00"},
      {"p3", "store-a", "approved", "2026-07-03 09:00:00"},
      {"p4", "store-b", "draft", "2026-07-04 09:00:00"},
      {"p5", "store-a", "draft", "2026-07-05 09:00:00"},
  };
  for (const auto& r : rows) {
    // Inserted by SQL because the test needs chosen creation times and statuses.
    exec_sql(
        "INSERT INTO ad_change_plan (id, store_id, plan_type, target, status, created_at) "
        "VALUES (?1, ?2, 'negate', 't', ?3, ?4)",
        r.id, r.store, r.status, r.created);
  }
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p["id"].get<std::string>());
    return out;
  };
  struct Case {
    Json args;
    std::vector<std::string> expected;
  };
  // Null and an absent filter both mean no restriction, and two filters must both match, which
  // leaves only p2 for store-b and approved. An empty string matches nothing. The status is
  // compared with regard to case, so "Draft" finds no plan.
  const std::vector<Case> cases = {
      {Json::object(), {"p5", "p4", "p3", "p2", "p1"}},
      {{{"storeId", nullptr}, {"status", nullptr}}, {"p5", "p4", "p3", "p2", "p1"}},
      {{{"storeId", "store-a"}}, {"p5", "p3", "p1"}},
      {{{"status", "draft"}}, {"p5", "p4", "p1"}},
      {{{"storeId", "store-b"}, {"status", "approved"}}, {"p2"}},
      {{{"storeId", ""}}, {}},
      {{{"status", ""}}, {}},
      {{{"status", "Draft"}}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(ok("list_ad_change_plans", c.args)), c.expected) << c.args.dump();
  }
}

}  // namespace
}  // namespace velstrand::testing
