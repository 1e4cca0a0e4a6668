// Reimbursement claims through the dispatcher on a real data folder: the
// 60-day window as listed and as tested by filing, every status change with
// its refusals, and the list filters. Event dates relative to today come
// from SQLite's own calendar, not from the code under test.
#include "services/claims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand::testing {
namespace {

namespace claims = services::claims;

// Each test drives commands by name through ok and err, then reads the result back with claim(),
// so checks see what a caller of list_claims would see. Several tests count every listed claim or
// expect an empty list, so they rely on starting with no claims stored.
class ClaimsTest : public DispatcherTest {
 protected:
  std::string create(const Json& input) {
    return ok("create_claim", {{"input", input}}).get<std::string>();
  }

  // An absent date leaves the eventDate key out of the input altogether, while an empty string is
  // still sent as a value; the window tests need both forms.
  std::string create_lost(const std::optional<std::string>& event_date,
                          const std::string& store = "store-de") {
    Json input = {{"storeId", store}, {"claimType", "lost"}, {"quantity", 2}, {"unitCost", 5}};
    if (event_date) input["eventDate"] = *event_date;
    return create(input);
  }

  // Today shifted by `days` in the local calendar, as "%Y-%m-%d".
  std::string day(int days) {
    // SQLite applies the shift as a date modifier, so -60 is bound as "-60 days" and 10 as "10
    // days". The 'localtime' step comes before the shift, so the count starts from the local day
    // rather than the UTC one.
    auto conn = lock_connection(state());
    EXPECT_TRUE(conn.ok());
    auto text = (*conn)->query_row(
        "SELECT date('now', 'localtime', ?1)", [](const database::Row& r) { return r.text(0); },
        std::to_string(days) + " days");
    EXPECT_TRUE(text.ok());
    return *text;
  }

  // Looks the claim up in a fresh unfiltered list on each call, so the status it returns is the
  // listed one, which can differ from the stored one. An unknown id records a test failure and
  // yields a null value.
  Json claim(const std::string& id) {
    for (const auto& c : ok("list_claims")) {
      if (c["id"] == id) return c;
    }
    ADD_FAILURE() << "no claim " << id;
    return Json();
  }

  // Builds the whole error object, so comparing it with err() checks the code and the full message
  // together.
  static Json invalid(const std::string& text) {
    return Json{{"code", "INVALID_INPUT"}, {"message", "参数无效: " + text}};
  }
};

TEST_F(ClaimsTest, CreateFixesTheAmountAndStartsDiscovered) {
  auto id = create({{"storeId", "store-de"},
                    {"claimType", "damaged"},
                    {"sku", "DE-1001"},
                    {"quantity", 12},
                    {"unitCost", 8},
                    {"evidence", "入库差异"}});
  Json c = claim(id);
  std::vector<std::string> keys;
  for (auto& [k, v] : c.items()) keys.push_back(k);
  // The expected names are not in alphabetical order, so this fixes the order of the fields as
  // well as their presence.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "storeId", "claimType", "sku", "asin", "quantity",
                                      "unitCost", "claimAmount", "eventDate", "evidence", "status",
                                      "caseNumber", "createdAt", "updatedAt", "windowDaysLeft"}));
  EXPECT_EQ(c["quantity"], 12);
  // JSON numbers compare by value, so 12.0 would also pass the check above; this one makes sure
  // the quantity stays an integer.
  EXPECT_TRUE(c["quantity"].is_number_integer());
  // The amount is quantity times unit cost: 12 * 8 = 96.
  EXPECT_EQ(c["claimAmount"], 96.0);
  EXPECT_EQ(c["status"], "discovered");
  EXPECT_TRUE(c["asin"].is_null());
  EXPECT_TRUE(c["caseNumber"].is_null());
  EXPECT_TRUE(c["windowDaysLeft"].is_null());

  Json fractional =
      claim(create({{"storeId", "s"}, {"claimType", "lost"}, {"quantity", 3}, {"unitCost", 12.5}}));
  EXPECT_EQ(fractional["claimAmount"], 37.5);
  // Quantity and unit cost may be left out and then count as zero, which makes the amount zero
  // too.
  Json defaults = claim(create({{"storeId", "s"}, {"claimType", "fee_discrepancy"}}));
  EXPECT_EQ(defaults["quantity"], 0);
  EXPECT_EQ(defaults["unitCost"], 0.0);
  EXPECT_EQ(defaults["claimAmount"], 0.0);
}

TEST_F(ClaimsTest, CreateRefusesBlankStoreOrTypeAndBadNumbers) {
  // Blank means more than empty: a space, a tab and the ideographic space U+3000 must all be
  // treated as no content.
  for (Json input : {Json{{"storeId", " "}, {"claimType", "lost"}},
                     Json{{"storeId", "s"}, {"claimType", "\t\u3000"}}}) {
    EXPECT_EQ(err("create_claim", {{"input", input}}), invalid("store_id / claim_type 不能为空"));
  }
  // Values of the wrong type are refused with a plain string, not the code and message object that
  // invalid() builds.
  EXPECT_EQ(err("create_claim",
                {{"input", {{"storeId", "s"}, {"claimType", "lost"}, {"quantity", 1.5}}}}),
            "invalid args `input` for command `create_claim`: invalid type: floating point "
            "`1.5`, expected i64");
  // An explicit null is not the same as leaving unitCost out: the missing key gives 0.0, the null
  // is refused.
  EXPECT_EQ(err("create_claim",
                {{"input", {{"storeId", "s"}, {"claimType", "lost"}, {"unitCost", nullptr}}}}),
            "invalid args `input` for command `create_claim`: invalid type: null, expected f64");
  // None of the refused inputs may leave a row behind.
  EXPECT_TRUE(ok("list_claims").empty());
}

TEST_F(ClaimsTest, ListShowsTheWindowLeftAndExpiresDiscoveredClaims) {
  struct Case {
    std::optional<std::string> event;
    Json days_left;
    const char* status;
  };
  // Days left are 60 minus the age of the event, so 61 days ago gives -1 and a date 10 days ahead
  // gives 70. Zero is still inside the window. Surrounding spaces are ignored, but a missing,
  // impossible or time-bearing date gives null, and such a claim never expires, even when its text
  // starts with a day 90 days back.
  const std::vector<Case> cases = {
      {day(0), 60, "discovered"},
      {day(-60), 0, "discovered"},
      {day(-61), -1, "expired"},
      {day(10), 70, "discovered"},
      {" " + day(-1) + " ", 59, "discovered"},
      {std::nullopt, nullptr, "discovered"},
      {"2026-13-01", nullptr, "discovered"},
      {"2026-02-30", nullptr, "discovered"},
      {day(-90) + " 10:00:00", nullptr, "discovered"},
      {"", nullptr, "discovered"},
  };
  std::vector<std::string> ids;
  for (const auto& c : cases) ids.push_back(create_lost(c.event));
  for (size_t i = 0; i < cases.size(); ++i) {
    Json listed = claim(ids[i]);
    EXPECT_EQ(listed["windowDaysLeft"], cases[i].days_left) << cases[i].event.value_or("(none)");
    EXPECT_EQ(listed["status"], cases[i].status) << cases[i].event.value_or("(none)");
  }

  // Only the listed status changes; the stored one stays "discovered".
  EXPECT_EQ(ok("list_claims", {{"status", "expired"}}), Json::array());
  // The status filter works on the stored value, so this count includes the claim that is
  // displayed as expired.
  EXPECT_EQ(ok("list_claims", {{"status", "discovered"}}).size(), cases.size());
}

TEST_F(ClaimsTest, FilingIsRefusedOnlyPastTheWindow) {
  auto last_day = create_lost(day(-60));
  auto too_late = create_lost(day(-61));
  auto undated = create_lost(std::nullopt);
  auto unreadable = create_lost("someday");

  EXPECT_TRUE(ok("file_claim", {{"id", last_day}, {"caseNumber", "CASE-1"}}).is_null());
  EXPECT_EQ(claim(last_day)["status"], "filed");
  EXPECT_EQ(claim(last_day)["caseNumber"], "CASE-1");

  EXPECT_EQ(err("file_claim", {{"id", too_late}, {"caseNumber", "CASE-2"}}),
            invalid("已超过索赔窗口（~60 天），无法提交"));
  Json refused = claim(too_late);
  EXPECT_EQ(refused["status"], "expired");
  EXPECT_TRUE(refused["caseNumber"].is_null());
  // The three left are the late, undated and unreadable claims; the refused filing did not change
  // the late one's stored status.
  EXPECT_EQ(ok("list_claims", {{"status", "discovered"}}).size(), 3u);

  // Without a readable event date there is no window to enforce, so filing goes through. The case
  // number may be missing or null.
  ok("file_claim", {{"id", undated}});
  EXPECT_EQ(claim(undated)["status"], "filed");
  EXPECT_TRUE(claim(undated)["caseNumber"].is_null());
  ok("file_claim", {{"id", unreadable}, {"caseNumber", nullptr}});
  EXPECT_EQ(claim(unreadable)["status"], "filed");

  EXPECT_EQ(err("file_claim", {{"id", last_day}}),
            invalid("索赔当前状态 filed，非法流转（需 discovered）"));

  // The window is not tested again after filing.
  auto filed_then_late = create_lost(day(-100));
  // The status is written directly because file_claim would refuse an event 100 days old. The
  // listing then shows 60 - 100 = -40 days left but keeps "filed", since only discovered claims
  // are shown as expired.
  exec_sql("UPDATE reimbursement_claim SET status = 'filed' WHERE id = ?1", filed_then_late);
  EXPECT_EQ(claim(filed_then_late)["status"], "filed");
  EXPECT_EQ(claim(filed_then_late)["windowDaysLeft"], -40);
  ok("approve_claim", {{"id", filed_then_late}});
  EXPECT_EQ(claim(filed_then_late)["status"], "approved");
}

TEST_F(ClaimsTest, StatusChangesFollowTheirRules) {
  auto discovered = create_lost(day(0));
  auto filed = create_lost(day(0));
  ok("file_claim", {{"id", filed}, {"caseNumber", "C-9"}});

  EXPECT_EQ(err("approve_claim", {{"id", discovered}}),
            invalid("索赔当前状态 discovered，非法流转（需 filed）"));
  EXPECT_EQ(err("reimburse_claim", {{"id", filed}}),
            invalid("索赔当前状态 filed，非法流转（需 approved）"));
  // Rejection is allowed from two states, so its refusal is one fixed text that does not name the
  // current state.
  EXPECT_EQ(err("reject_claim", {{"id", discovered}}), invalid("仅已提交/已批准的索赔可驳回"));

  ok("approve_claim", {{"id", filed}});
  EXPECT_EQ(claim(filed)["status"], "approved");
  ok("reimburse_claim", {{"id", filed}});
  Json paid = claim(filed);
  EXPECT_EQ(paid["status"], "reimbursed");
  // The case number given at filing must survive the later status changes.
  EXPECT_EQ(paid["caseNumber"], "C-9");
  EXPECT_EQ(err("reject_claim", {{"id", filed}}), invalid("仅已提交/已批准的索赔可驳回"));
  EXPECT_EQ(err("reimburse_claim", {{"id", filed}}),
            invalid("索赔当前状态 reimbursed，非法流转（需 approved）"));

  // Rejection from "filed" and from "approved"; rejected is final.
  auto reject_filed = create_lost(day(0));
  ok("file_claim", {{"id", reject_filed}});
  ok("reject_claim", {{"id", reject_filed}});
  EXPECT_EQ(claim(reject_filed)["status"], "rejected");
  EXPECT_EQ(err("reject_claim", {{"id", reject_filed}}), invalid("仅已提交/已批准的索赔可驳回"));

  auto reject_approved = create_lost(day(0));
  ok("file_claim", {{"id", reject_approved}});
  ok("approve_claim", {{"id", reject_approved}});
  ok("reject_claim", {{"id", reject_approved}});
  EXPECT_EQ(claim(reject_approved)["status"], "rejected");
}

TEST_F(ClaimsTest, UnknownIdsAnswerNotFound) {
  const Json missing = {{"code", "NOT_FOUND"}, {"message", "未找到: 索赔 c-404 不存在"}};
  for (const char* command : {"file_claim", "approve_claim", "reimburse_claim", "reject_claim"}) {
    EXPECT_EQ(err(command, {{"id", "c-404"}}), missing) << command;
  }
}

TEST_F(ClaimsTest, ListFiltersOnStoreAndStatusNewestFirst) {
  auto older = create_lost(std::nullopt, "store-de");
  auto uk = create_lost(std::nullopt, "store-uk");
  auto newer = create_lost(std::nullopt, "store-de");
  const std::string set_time = "UPDATE reimbursement_claim SET created_at = ?2 WHERE id = ?1";
  // Claims created back to back could share a creation time, so fixed times a month apart make the
  // order certain.
  exec_sql(set_time, older, "2026-01-01 00:00:00");
  exec_sql(set_time, uk, "2026-02-01 00:00:00");
  exec_sql(set_time, newer, "2026-03-01 00:00:00");
  // Filing the UK claim last must not move it to the front: the order follows creation time, not
  // the latest change.
  ok("file_claim", {{"id", uk}});

  auto ids = [&](const Json& args) {
    std::vector<std::string> out;
    for (const auto& c : ok("list_claims", args)) out.push_back(c["id"].get<std::string>());
    return out;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids({}), (Ids{newer, uk, older}));
  EXPECT_EQ(ids({{"storeId", "store-de"}}), (Ids{newer, older}));
  EXPECT_EQ(ids({{"status", "filed"}}), (Ids{uk}));
  // Both filters must match at once; the only filed claim belongs to the other store.
  EXPECT_EQ(ids({{"storeId", "store-de"}, {"status", "filed"}}), Ids{});
  // An empty store id is a real filter that matches nothing, not a request for all stores.
  EXPECT_EQ(ids({{"storeId", ""}}), Ids{});
}

TEST(ClaimWindow, DaysLeftCountsFromTheEventDay) {
  struct Case {
    const char* event;
    const char* today;
    std::optional<int64_t> left;
  };
  // Both days are passed in, so these results do not depend on the clock. From 2026-04-06 to
  // 2026-06-05 is 24 + 31 + 5 = 60 days, leaving 0. Month and day may lack a leading zero, but 29
  // February needs a leap year, and an unreadable today gives no result either.
  const Case cases[] = {
      {"2026-06-05", "2026-06-05", 60},
      {"2026-04-06", "2026-06-05", 0},
      {"2026-04-05", "2026-06-05", -1},
      {"2026-06-15", "2026-06-05", 70},
      {"  2026-06-05\t", "2026-06-05", 60},
      {"2024-02-29", "2024-03-01", 59},
      {"2025-12-31", "2026-01-01", 59},
      {"2026-6-5", "2026-06-05", 60},
      {"2026-02-29", "2026-03-01", std::nullopt},
      {"2026-13-01", "2026-06-05", std::nullopt},
      {"2026-06-05 12:00", "2026-06-05", std::nullopt},
      {"", "2026-06-05", std::nullopt},
      {"2026/06/05", "2026-06-05", std::nullopt},
      {"2026-06-05", "today", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(claims::claim_window_days_left(c.event, c.today), c.left)
        << c.event << " / " << c.today;
  }
}

}  // namespace
}  // namespace velstrand::testing
