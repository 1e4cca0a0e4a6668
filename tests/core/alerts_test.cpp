// Monitor alerts and alert cases through the dispatcher on a real data
// folder: the stage walk of a case and what it does to its alert, the
// refusals at the ends of the walk, texts kept or replaced on the way, and
// the list filters and orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand::testing {
namespace {

// Fixture with two stores in place before a test body runs. The helpers read and write through
// dispatcher commands, so a test sees an alert or case as a caller of those commands would.
class AlertsTest : public DispatcherTest {
 protected:
  // GoogleTest calls just the most derived SetUp, so the base one has to be called by hand, and
  // before add_stores, which needs the database the base prepares.
  void SetUp() override {
    DispatcherTest::SetUp();
    add_stores({"store-de", "store-uk"}, "A1PA6795UKMFR9");
  }

  // Wraps the record under the "input" key the command reads and returns the new alert's id from
  // the answer.
  std::string create(const Json& input) {
    return ok("create_alert", {{"input", input}}).get<std::string>();
  }

  // Sends the three required members and leaves out severity, asin and detail, so the command's
  // defaults apply.
  std::string create_hijack(const std::string& store = "store-de") {
    return create({{"storeId", store}, {"alertType", "hijack"}, {"title", "检测到跟卖"}});
  }

  // Reads the unfiltered list anew on each call, so a status checked after a command is the stored
  // one. An unknown id records a failure and yields a null document; indexing that gives null, so
  // the caller's comparison fails instead of throwing.
  Json alert(const std::string& id) {
    for (const auto& a : ok("list_alerts")) {
      if (a["id"] == id) return a;
    }
    ADD_FAILURE() << "no alert " << id;
    return Json();
  }

  // Works like alert(). The unfiltered list also holds resolved and closed cases, which is why the
  // walk below can still read a case after its end.
  Json alert_case(const std::string& id) {
    for (const auto& c : ok("list_alert_cases")) {
      if (c["id"] == id) return c;
    }
    ADD_FAILURE() << "no case " << id;
    return Json();
  }

  // Tests compare the whole object, so an extra member in an answer fails them just as a wrong
  // code or text does.
  static Json error_of(const std::string& code, const std::string& message) {
    return Json{{"code", code}, {"message", message}};
  }
};

// Follows one case through open, evidence, appeal_draft, submitted and resolved, four advances in
// all, then closes it. The alert's status is read beside each stage to pin which steps touch it.
TEST_F(AlertsTest, CaseWalksEveryStageAndResolvesItsAlert) {
  auto alert_id = create_hijack();
  EXPECT_EQ(alert(alert_id)["status"], "open");

  auto case_id =
      ok("open_alert_case", {{"alertId", alert_id}, {"assignee", "Lin"}, {"dueDate", "2026-07-01"}})
          .get<std::string>();
  EXPECT_EQ(alert(alert_id)["status"], "acknowledged");
  Json opened = alert_case(case_id);
  EXPECT_EQ(opened["alertId"], alert_id);
  // The request named no store; the case takes it from its alert.
  EXPECT_EQ(opened["storeId"], "store-de");
  EXPECT_EQ(opened["stage"], "open");
  EXPECT_EQ(opened["assignee"], "Lin");
  EXPECT_EQ(opened["dueDate"], "2026-07-01");
  EXPECT_TRUE(opened["evidence"].is_null());

  // The command answers with the stage it has just entered. The first three advances leave the
  // alert acknowledged, so the change to resolved belongs to the fourth alone.
  for (const char* expected : {"evidence", "appeal_draft", "submitted"}) {
    EXPECT_EQ(ok("advance_alert_case", {{"id", case_id}}), expected);
    EXPECT_EQ(alert(alert_id)["status"], "acknowledged") << expected;
  }
  // A resolution given with the last advance is stored in the same call that resolves the alert.
  EXPECT_EQ(ok("advance_alert_case", {{"id", case_id}, {"resolution", "申诉成功"}}), "resolved");
  EXPECT_EQ(alert(alert_id)["status"], "resolved");
  EXPECT_EQ(alert_case(case_id)["resolution"], "申诉成功");

  EXPECT_EQ(err("advance_alert_case", {{"id", case_id}}),
            error_of("INVALID_INPUT", "参数无效: 案件已处于终态（resolved），不可再推进"));
  EXPECT_EQ(alert_case(case_id)["stage"], "resolved");

  // Closing is allowed from the last stage and leaves the alert as it is;
  // a closed case lies outside the stage list.
  EXPECT_TRUE(ok("close_alert_case", {{"id", case_id}}).is_null());
  EXPECT_EQ(alert_case(case_id)["stage"], "closed");
  // Closing without a resolution keeps the text stored by the last advance.
  EXPECT_EQ(alert_case(case_id)["resolution"], "申诉成功");
  EXPECT_EQ(alert(alert_id)["status"], "resolved");
  // A resolved case is a known stage with no successor and gives INVALID_INPUT; "closed" is not
  // found among the stages at all, hence INTERNAL.
  EXPECT_EQ(err("advance_alert_case", {{"id", case_id}}),
            error_of("INTERNAL", "未知案件阶段 closed"));
  EXPECT_TRUE(ok("close_alert_case", {{"id", case_id}, {"resolution", "重复关闭"}}).is_null());
  EXPECT_EQ(alert_case(case_id)["resolution"], "重复关闭");
}

// Covers the three ways a text can arrive with an advance: absent or null keeps the stored one, a
// text replaces it, and an empty text replaces it too.
TEST_F(AlertsTest, AdvanceReplacesGivenTextsAndKeepsAbsentOnes) {
  auto case_id = ok("open_alert_case", {{"alertId", create_hijack()}}).get<std::string>();
  Json opened = alert_case(case_id);
  EXPECT_TRUE(opened["assignee"].is_null());
  EXPECT_TRUE(opened["dueDate"].is_null());

  ok("advance_alert_case",
     {{"id", case_id}, {"evidence", "截图"}, {"appealDraft", "草稿"}, {"resolution", nullptr}});
  ok("advance_alert_case", {{"id", case_id}});  // evidence -> appeal_draft, texts kept
  Json kept = alert_case(case_id);
  EXPECT_EQ(kept["stage"], "appeal_draft");
  EXPECT_EQ(kept["evidence"], "截图");
  EXPECT_EQ(kept["appealDraft"], "草稿");

  // Evidence given while moving to "submitted" is still stored; an empty
  // text empties what was there.
  ok("advance_alert_case", {{"id", case_id}, {"evidence", "订单记录"}, {"appealDraft", ""}});
  Json replaced = alert_case(case_id);
  EXPECT_EQ(replaced["stage"], "submitted");
  EXPECT_EQ(replaced["evidence"], "订单记录");
  // An emptied text stays a string and does not turn into null, which marks a text that was not
  // given.
  EXPECT_EQ(replaced["appealDraft"], "");
  // The null sent with the first advance counted as absent, so nothing was stored.
  EXPECT_TRUE(replaced["resolution"].is_null());
}

TEST_F(AlertsTest, CreateAlertValidatesStoreAndTitleOnly) {
  const Json refused = error_of("INVALID_INPUT", "参数无效: store_id / title 不能为空");
  struct Case {
    const char* store;
    const char* title;
  };
  // Blank store, blank title and both blank get the same message. The second title holds an
  // ideographic space, so the blank check must know more than ASCII whitespace.
  for (auto c : {Case{" \t", "标题"}, Case{"store-de", "\u3000 "}, Case{"", ""}}) {
    EXPECT_EQ(err("create_alert",
                  {{"input", {{"storeId", c.store}, {"alertType", "hijack"}, {"title", c.title}}}}),
              refused)
        << c.store << "|" << c.title;
  }
  EXPECT_TRUE(ok("list_alerts").empty());

  // The store id keeps its spaces and matches no store of the fixture: trimming serves the blank
  // check alone, and no store is looked up.
  auto plain = create({{"storeId", " S1 "}, {"alertType", ""}, {"title", "压制"}});
  Json stored = alert(plain);
  EXPECT_EQ(stored["storeId"], " S1 ");
  EXPECT_EQ(stored["alertType"], "");
  EXPECT_EQ(stored["severity"], "warning");
  EXPECT_TRUE(stored["asin"].is_null());
  EXPECT_TRUE(stored["detail"].is_null());
  EXPECT_EQ(stored["status"], "open");
  // 19 characters is the length of "2026-01-01 00:00:00": 10 for the date, one space, 8 for the
  // time.
  EXPECT_EQ(stored["detectedAt"].get<std::string>().size(), 19u);

  auto empty_severity = create({{"storeId", "store-de"},
                                {"alertType", "price"},
                                {"severity", ""},
                                {"asin", "B0X"},
                                {"title", "降价"},
                                {"detail", "竞品降价 20%"}});
  Json full = alert(empty_severity);
  std::vector<std::string> keys;
  // Collects the member names in document order, so the comparison pins their order as well as
  // their presence.
  for (auto& [k, v] : full.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "storeId", "alertType", "severity", "asin",
                                            "title", "detail", "status", "detectedAt"}));
  // The default "warning" replaces an absent severity; an empty one that was sent is kept.
  EXPECT_EQ(full["severity"], "");
  EXPECT_EQ(full["asin"], "B0X");
  EXPECT_EQ(full["detail"], "竞品降价 20%");

  // The record reader refuses a missing member before the command runs.
  EXPECT_EQ(err("create_alert", {{"input", {{"storeId", "s"}, {"alertType", "x"}}}}),
            "invalid args `input` for command `create_alert`: missing field `title`");
}

TEST_F(AlertsTest, ListAlertsFiltersOnStoreAndStatusNewestFirst) {
  auto old_de = create_hijack("store-de");
  auto new_de = create({{"storeId", "store-de"}, {"alertType", "price"}, {"title", "t"}});
  auto uk = create_hijack("store-uk");
  const std::string set_time = "UPDATE monitor_alert SET detected_at = ?2 WHERE id = ?1";
  // Times are set by hand because alerts made within one second would tie. The dates rank new_de,
  // uk, old_de, which is neither the order of creation nor its reverse.
  exec_sql(set_time, old_de, "2026-01-01 00:00:00");
  exec_sql(set_time, new_de, "2026-03-01 00:00:00");
  exec_sql(set_time, uk, "2026-02-01 00:00:00");
  ok("set_alert_status", {{"id", uk}, {"status", "ignored"}});

  auto ids = [&](const Json& args) {
    std::vector<std::string> out;
    for (const auto& a : ok("list_alerts", args)) out.push_back(a["id"].get<std::string>());
    return out;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids({}), (Ids{new_de, uk, old_de}));
  // An explicit null filter means the same as a missing one.
  EXPECT_EQ(ids({{"storeId", nullptr}, {"status", nullptr}}), (Ids{new_de, uk, old_de}));
  EXPECT_EQ(ids({{"storeId", "store-de"}}), (Ids{new_de, old_de}));
  EXPECT_EQ(ids({{"status", "ignored"}}), (Ids{uk}));
  EXPECT_EQ(ids({{"storeId", "store-de"}, {"status", "open"}}), (Ids{new_de, old_de}));
  // Both filters must hold: the only store-uk alert was set to ignored, so nothing is left.
  EXPECT_EQ(ids({{"storeId", "store-uk"}, {"status", "open"}}), Ids{});
  // An empty store id is a real filter that matches no alert, not a way to ask for all of them.
  EXPECT_EQ(ids({{"storeId", ""}}), Ids{});
}

TEST_F(AlertsTest, UnknownIdsAnswerNotFoundAndStoreNothing) {
  EXPECT_EQ(err("set_alert_status", {{"id", "nope"}, {"status", "ignored"}}),
            error_of("NOT_FOUND", "未找到: 告警 nope 不存在"));
  EXPECT_EQ(err("open_alert_case", {{"alertId", "nope"}}),
            error_of("NOT_FOUND", "未找到: 告警 nope 不存在"));
  EXPECT_TRUE(ok("list_alert_cases").empty());
  EXPECT_EQ(err("advance_alert_case", {{"id", "c-1"}}),
            error_of("NOT_FOUND", "未找到: 案件 c-1 不存在"));
  EXPECT_EQ(err("close_alert_case", {{"id", "c-1"}, {"resolution", "x"}}),
            error_of("NOT_FOUND", "未找到: 案件 c-1 不存在"));
  EXPECT_EQ(err("open_alert_case", Json::object()),
            "invalid args `alertId` for command `open_alert_case`: command open_alert_case "
            "missing required key alertId");
}

TEST_F(AlertsTest, EveryOpenAddsACaseAndAcknowledgesTheAlertAgain) {
  auto alert_id = create_hijack();
  auto first = ok("open_alert_case", {{"alertId", alert_id}}).get<std::string>();
  // Moves the alert on to resolved, so that the second open has a visible status to turn back to
  // acknowledged.
  ok("set_alert_status", {{"id", alert_id}, {"status", "resolved"}});
  // Setting the status it already has still counts as a change.
  EXPECT_TRUE(ok("set_alert_status", {{"id", alert_id}, {"status", "resolved"}}).is_null());
  auto second = ok("open_alert_case", {{"alertId", alert_id}}).get<std::string>();
  EXPECT_NE(first, second);
  EXPECT_EQ(alert(alert_id)["status"], "acknowledged");
  EXPECT_EQ(alert_case(first)["stage"], "open");
  EXPECT_EQ(alert_case(second)["stage"], "open");
}

TEST_F(AlertsTest, CaseListFiltersOnStoreAndShowsTheLastChangedFirst) {
  auto de_case = ok("open_alert_case", {{"alertId", create_hijack("store-de")}}).get<std::string>();
  auto uk_case = ok("open_alert_case", {{"alertId", create_hijack("store-uk")}}).get<std::string>();
  // Gives both cases the same old time. The advance that follows then renews updated_at on de_case
  // alone, which must bring it to the front.
  exec_sql("UPDATE alert_case SET updated_at = '2026-01-01 00:00:00'");
  ok("advance_alert_case", {{"id", de_case}});

  auto ids = [&](const Json& args) {
    std::vector<std::string> out;
    for (const auto& c : ok("list_alert_cases", args)) out.push_back(c["id"].get<std::string>());
    return out;
  };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(ids({}), (Ids{de_case, uk_case}));
  EXPECT_EQ(ids({{"storeId", "store-uk"}}), (Ids{uk_case}));
  EXPECT_EQ(ids({{"storeId", "store-fr"}}), Ids{});

  Json c = alert_case(de_case);
  std::vector<std::string> keys;
  for (auto& [k, v] : c.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "alertId", "storeId", "stage", "assignee",
                                            "dueDate", "evidence", "appealDraft", "resolution",
                                            "createdAt", "updatedAt"}));
  EXPECT_NE(c["updatedAt"], "2026-01-01 00:00:00");
}

}  // namespace
}  // namespace velstrand::testing
