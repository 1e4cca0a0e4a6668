// Cost import and list, the profit formula and the dashboard reads through
// the dispatcher on a real data folder. The CSV cases check the reader's
// row numbers, positions and messages byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/store.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

using testing::DispatcherTest;

// Feeds CSV text, formulas and settlement rows into a real database and compares what the commands
// answer. Imports go in through import() and are read back with costs(); result() and unreadable()
// build the expected answers. exec() runs SQL past the commands, to clear the cost table between
// cases or to set up states such as old timestamps, inactive formulas and sync jobs. DashboardTest
// builds on the same helpers and adds a seller account, stores and settlements, so its totals rest
// on rows the test itself wrote.
class ProfitTest : public DispatcherTest {
 protected:
  // The command as a whole succeeds even when rows fail; bad rows appear in the failed count and
  // the errors list of the answer, so callers compare against result().
  Json import(const std::string& csv, const std::string& store = "s1") {
    return ok("import_product_costs", {{"storeId", store}, {"csvText", csv}});
  }

  Json costs(const std::string& store = "s1") {
    return ok("list_product_costs", {{"storeId", store}});
  }

  // Returns void because the fatal ASSERT macros need it. They leave this helper but not the
  // calling test, which goes on after a failed statement. The connection is a local, so it is
  // given up before the test sends its next command.
  void exec(const std::string& sql) {
    auto conn = lock_connection(state());
    ASSERT_TRUE(conn.ok());
    auto done = (*conn)->execute_batch(sql.c_str());
    ASSERT_TRUE(done.ok()) << done.error().debug();
  }

  static Json result(int imported, int failed, std::vector<std::string> errors) {
    return {{"imported", imported}, {"failed", failed}, {"errors", errors}};
  }
};

// Builds the message for a record that could not be read. row counts the header as 1, so it is
// record plus 1; line counts physical lines; byte is the zero-based offset in the text at which
// the record starts.
std::string unreadable(int row, int record, int line, int byte, const std::string& why) {
  return "第" + std::to_string(row) + "行: 解析失败 CSV deserialize error: record " +
         std::to_string(record) + " (line: " + std::to_string(line) +
         ", byte: " + std::to_string(byte) + "): " + why;
}

TEST_F(ProfitTest, ImportReportsEveryRowExactly) {
  struct Case {
    const char* name;
    std::string csv;
    Json expected;
  };
  const std::string blank_text = "第2行: sku/currency/effective_from 不能为空";
  const std::vector<Case> cases = {
      {"one good row, one bad number",
       "sku,purchase_cost,currency,effective_from\nA1,1.5,USD,2026-01-01\n"
       "A2,abc,USD,2026-01-01\n",
       result(1, 1, {unreadable(3, 2, 3, 64, "field 1: invalid float literal")})},
      {"empty text", "", result(0, 0, {})},
      {"header only, blank lines after it", "sku,currency,effective_from\n\n\r\n",
       result(0, 0, {})},
      {"blank sku", "sku,currency,effective_from\n  ,USD,2026-01-01\n", result(0, 1, {blank_text})},
      {"blank currency and date", "sku,currency,effective_from\nA,\u3000,\n",
       result(0, 1, {blank_text})},
      {"header lacks effective_from", "sku,currency\nA,USD\nB,USD\n",
       result(0, 2,
              {unreadable(2, 1, 2, 13, "missing field `effective_from`"),
               unreadable(3, 2, 3, 19, "missing field `effective_from`")})},
      {"header names are trimmed", " sku , currency\t,effective_from \nA,USD,2026-01-01\n",
       result(1, 0, {})},
      {"header names are case-sensitive", "SKU,currency,effective_from\nA,USD,d\n",
       result(0, 1, {unreadable(2, 1, 2, 28, "missing field `sku`")})},
      {"unknown columns and extra fields are ignored",
       "sku,note,currency,effective_from\nA,x,USD,d,extra,more\n", result(1, 0, {})},
      {"a repeated unknown column is ignored",
       "sku,note,note,currency,effective_from\nA,1,2,USD,d\n", result(1, 0, {})},
      {"duplicate column", "sku,currency,sku,effective_from\nA,USD,B,d\n",
       result(0, 1, {unreadable(2, 1, 2, 32, "duplicate field `sku`")})},
      {"short row missing a text value", "sku,currency,effective_from,purchase_cost\nA,USD\n",
       result(0, 1, {unreadable(2, 1, 2, 42, "expected field, but got end of row")})},
      {"short row missing an ignored value", "sku,currency,effective_from,note\nA,USD,d\n",
       result(0, 1, {unreadable(2, 1, 2, 33, "expected field, but got end of row")})},
      {"short row missing optional values",
       "sku,currency,effective_from,purchase_cost,supplier\nA,USD,d\n", result(1, 0, {})},
      {"bad number before a duplicate column",
       "sku,purchase_cost,sku,currency,effective_from\nA,x,B,USD,d\n",
       result(0, 1, {unreadable(2, 1, 2, 46, "field 1: invalid float literal")})},
      // Blank lines are not counted; a quoted line break stays in its record
      // while the line count goes on.
      {"quotes, CRLF and blank lines",
       "sku,purchase_cost,currency,effective_from\r\n\r\n\"A,1\",2,USD,2026-01-01\r\n"
       "\"B\nC\",3,USD,2026-01-01\n\nD,x,USD,2026-01-01\n",
       result(2, 1, {unreadable(4, 3, 7, 93, "field 1: invalid float literal")})},
      {"CR alone ends a record", "sku,currency,effective_from\rA,USD,d\rB,USD\r",
       result(1, 1, {unreadable(3, 2, 3, 36, "expected field, but got end of row")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the table so that rows stored by one case cannot meet those of the next.
    exec("DELETE FROM product_cost");
    EXPECT_EQ(import(c.csv), c.expected);
  }
}

TEST_F(ProfitTest, QuotedFieldsAndTrimmingReachTheRows) {
  // A quote opens a quoted field only as its first character. The space before "quoted" makes its
  // quotes ordinary text, and trimming then removes just the outer spaces. Inside a quoted field a
  // doubled quote stands for one.
  EXPECT_EQ(import("sku,supplier,currency,effective_from\n"
                   "\"A,1\", \"quoted\" ,USD,2026-01-01\n"
                   "\"x \"\"y\"\"\",\"Acme \"\"East\"\"\",USD,2026-01-01\n"
                   "\"B\nC\",,USD,2026-01-01\n"),
            result(3, 0, {}));
  Json list = costs();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["sku"], "A,1");
  EXPECT_EQ(list[0]["supplier"], "\"quoted\"");  // a quote inside a field is a quote
  // The list is sorted by SKU, not by import order, so the last imported row comes second.
  EXPECT_EQ(list[1]["sku"], "B\nC");
  EXPECT_TRUE(list[1]["supplier"].is_null());
  EXPECT_EQ(list[2]["sku"], "x \"y\"");
  EXPECT_EQ(list[2]["supplier"], "Acme \"East\"");
}

TEST_F(ProfitTest, NumberColumns) {
  struct Case {
    std::string value;
    Json stored;  // null: the row is unreadable
  };
  // An empty or blank number counts as 0. The words inf and NaN and the hex form 0x10 are refused,
  // though C's strtod would take them, so swapping the number parser can break these cases.
  const std::vector<Case> cases = {
      {"1.5", 1.5},     {"+2", 2.0},      {"-3.25", -3.25},  {"1e2", 100.0},     {"2.5E-1", 0.25},
      {".5", 0.5},      {"5.", 5.0},      {"", 0.0},         {"  ", 0.0},        {"abc", nullptr},
      {"inf", nullptr}, {"NaN", nullptr}, {"0x10", nullptr}, {"1.2.3", nullptr}, {"1 2", nullptr},
      {"1e", nullptr},  {"e5", nullptr},  {"-", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("value [" + c.value + "]");
    exec("DELETE FROM product_cost");
    Json got = import("sku,purchase_cost,currency,effective_from\nA," + c.value + ",USD,d\n");
    if (c.stored.is_null()) {
      // The value under test comes after the header, so the record starts at byte 42 whatever its
      // length.
      EXPECT_EQ(got, result(0, 1, {unreadable(2, 1, 2, 42, "field 1: invalid float literal")}));
    } else {
      EXPECT_EQ(got, result(1, 0, {}));
      EXPECT_EQ(costs()[0]["purchaseCost"], c.stored);
    }
  }
}

TEST_F(ProfitTest, AFailedWriteIsReportedAndTheImportGoesOn) {
  // RAISE(ABORT) undoes just the refused INSERT. This makes a well-formed row fail in the
  // database, and the import must report it with the trigger's text and still store the next row.
  exec(
      "CREATE TRIGGER refuse_bad BEFORE INSERT ON product_cost WHEN NEW.sku = 'BAD' "
      "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END;");
  EXPECT_EQ(import("sku,currency,effective_from\nBAD,USD,d\nGOOD,USD,d\n"),
            result(1, 1, {"第2行: 数据库错误: refused by trigger"}));
  ASSERT_EQ(costs().size(), 1u);
  EXPECT_EQ(costs()[0]["sku"], "GOOD");
}

TEST_F(ProfitTest, ReimportUpdatesTheVersionInPlace) {
  import(
      "sku,purchase_cost,head_freight,handling_fee,supplier,currency,effective_from\n"
      " K1 ,10,2,1, 工厂甲 ,USD,2026-01-01\n");
  Json first = costs()[0];
  EXPECT_EQ(first["sku"], "K1");
  EXPECT_EQ(first["supplier"], "工厂甲");
  EXPECT_EQ(first["source"], "manual_csv");
  EXPECT_EQ(first["storeId"], "s1");
  // Timestamps are text with a resolution of one second, so two imports in a fast test could carry
  // the same time. Backdating both columns makes a changed updatedAt and an untouched createdAt
  // visible.
  exec(
      "UPDATE product_cost SET created_at = '2000-01-01 00:00:00', "
      "updated_at = '2000-01-01 00:00:00'");

  EXPECT_EQ(import("sku,purchase_cost,currency,effective_from\nK1,12.5,EUR,2026-01-01\n"),
            result(1, 0, {}));
  Json list = costs();
  ASSERT_EQ(list.size(), 1u);
  // Store, SKU and date are the same as before, so the row keeps its id. The currency changed from
  // USD to EUR and is therefore not part of what identifies a version.
  EXPECT_EQ(list[0]["id"], first["id"]);
  EXPECT_EQ(list[0]["createdAt"], "2000-01-01 00:00:00");
  EXPECT_NE(list[0]["updatedAt"], "2000-01-01 00:00:00");
  EXPECT_EQ(list[0]["purchaseCost"], 12.5);
  // Columns absent from the second CSV are not kept from the first: the freight of 2 and the fee
  // of 1 fall to 0 and the supplier to null.
  EXPECT_EQ(list[0]["headFreight"], 0.0);
  EXPECT_EQ(list[0]["handlingFee"], 0.0);
  EXPECT_TRUE(list[0]["supplier"].is_null());
  EXPECT_EQ(list[0]["currency"], "EUR");
}

TEST_F(ProfitTest, CostsListedBySkuThenLatestDateAsText) {
  import(
      "sku,currency,effective_from\nB,USD,2026-01-01\nA,USD,2026-01-01\nA,USD,2026-02-01\n"
      "A,USD,2026-1-1\n");
  std::vector<std::string> got;
  for (const auto& c : costs()) {
    got.push_back(c["sku"].get<std::string>() + " " + c["effectiveFrom"].get<std::string>());
  }
  // Dates compare as text, latest first. 2026-1-1 beats 2026-02-01 because at the first differing
  // character '1' is greater than '0'. The import stores the date as written and does not
  // normalise it.
  EXPECT_EQ(got, (std::vector<std::string>{"A 2026-1-1", "A 2026-02-01", "A 2026-01-01",
                                           "B 2026-01-01"}));
}

TEST_F(ProfitTest, StoreIdIsCheckedTrimmedButUsedAsSent) {
  const Json blank = {{"code", "INVALID_INPUT"}, {"message", "参数无效: 店铺不能为空"}};
  EXPECT_EQ(err("import_product_costs", {{"storeId", " \t"}, {"csvText", "sku\n"}}), blank);
  EXPECT_EQ(err("list_product_costs", {{"storeId", ""}}), blank);

  // Trimming serves the blank check alone. The rows are filed under the id with its spaces, so s1
  // sees none of them.
  EXPECT_EQ(import("sku,currency,effective_from\nA,USD,d\n", " s1 "), result(1, 0, {}));
  EXPECT_EQ(costs("s1"), Json::array());
  EXPECT_EQ(costs(" s1 ")[0]["storeId"], " s1 ");
  // A missing key is answered with a plain string by the argument reader, while a blank value gets
  // a coded error.
  EXPECT_EQ(err("list_product_costs", Json::object()),
            "invalid args `storeId` for command `list_product_costs`: command "
            "list_product_costs missing required key storeId");
}

TEST_F(ProfitTest, ComputeProfitWithTheSeededFormula) {
  struct Case {
    Json input;
    Json expected;  // totalDeduct, totalAddBack, netProfit, profitMargin
  };
  // First case: 30 + 10 + 5 is 45 deducted and 2 added back, so net is 100 - 45 + 2 = 57 and the
  // margin 57 / 100 = 0.57. A component the formula does not list, such as other, changes nothing.
  // Revenue of 1e-17 gives margin 0 like zero revenue, where a plain division would give about
  // -1e17. Negative revenue is still divided: -50 / -50 is 1.
  const std::vector<Case> cases = {
      {{{"revenue", 100},
        {"components",
         {{"product_cost", 30}, {"fba_fee", 10}, {"vat", 5}, {"fba_reimbursement", 2}}}},
       {45.0, 2.0, 57.0, 0.57}},
      {{{"revenue", 100},
        {"components",
         {{"product_cost", 30},
          {"fba_fee", 10},
          {"vat", 5},
          {"fba_reimbursement", 2},
          {"other", 99}}}},
       {45.0, 2.0, 57.0, 0.57}},
      {{{"revenue", 0}, {"components", {{"vat", 5}}}}, {5.0, 0.0, -5.0, 0.0}},
      {{{"revenue", 1e-17}, {"components", {{"vat", 1}}}}, {1.0, 0.0, 1e-17 - 1, 0.0}},
      {{{"revenue", -50}}, {0.0, 0.0, -50.0, 1.0}},
  };
  for (const auto& c : cases) {
    Json got = ok("compute_profit", {{"input", c.input}});
    EXPECT_EQ(got, (Json{{"revenue", c.input["revenue"].get<double>()},
                         {"totalDeduct", c.expected[0]},
                         {"totalAddBack", c.expected[1]},
                         {"netProfit", c.expected[2]},
                         {"profitMargin", c.expected[3]},
                         {"formulaVersion", 1}}))
        << c.input.dump();
  }
  // Leaving components out means no costs, as the last case above shows, but an explicit null is
  // refused.
  EXPECT_EQ(err("compute_profit", {{"input", {{"revenue", 1}, {"components", nullptr}}}}),
            "invalid args `input` for command `compute_profit`: invalid type: null, expected a "
            "map");
  EXPECT_EQ(err("compute_profit", {{"input", {{"revenue", 1}, {"components", {{"vat", "5"}}}}}}),
            "invalid args `input` for command `compute_profit`: invalid type: string \"5\", "
            "expected f64");
}

TEST_F(ProfitTest, ActiveFormulaRules) {
  Json seeded = ok("get_active_formula");
  // The definition is sent as the stored JSON text, not as a parsed object, so spacing and member
  // order count in this comparison.
  EXPECT_EQ(seeded,
            (Json{{"version", 1},
                  {"name", "默认口径 v1"},
                  {"definition", R"({"deduct":["product_cost","head_freight","handling_fee",)"
                                 R"("referral_fee","fba_fee","ppc_spend","refund","vat"],)"
                                 R"("add_back":["fba_reimbursement"]})"},
                  {"isActive", true}}));

  // The highest active version wins; a name listed twice counts twice and an
  // empty add_back list adds nothing.
  exec(R"(INSERT INTO formula_version (version, name, definition, is_active)
          VALUES (3, 'v3', '{"deduct":["vat","vat"],"add_back":[],"x":1}', 1),
                 (4, 'v4', '{"deduct":[]}', 0);)");
  // Version 4 is higher but inactive, so 3 is chosen. Its definition also carries an unknown
  // member x, which must not stop the parse.
  EXPECT_EQ(ok("get_active_formula")["version"], 3);
  Json got =
      ok("compute_profit",
         {{"input", {{"revenue", 10}, {"components", {{"vat", 1}, {"fba_reimbursement", 4}}}}}});
  // vat of 1 is listed twice and so deducts 2. The reimbursement of 4 is not listed in this
  // version, which leaves 10 - 2 = 8.
  EXPECT_EQ(got["totalDeduct"], 2.0);
  EXPECT_EQ(got["totalAddBack"], 0.0);
  EXPECT_EQ(got["netProfit"], 8.0);
  EXPECT_EQ(got["formulaVersion"], 3);

  // Besides broken syntax this covers valid JSON of the wrong shape: a string for the list, a
  // number in the list, and an array at the top.
  const std::vector<std::string> unparsable = {
      "not json", R"({"deduct":"vat"})", R"({"deduct":[1]})", R"([])", R"({"deduct":[]} trailing)"};
  for (const auto& def : unparsable) {
    // The text is pasted into a quoted SQL literal, so a new sample must not contain a single
    // quote.
    exec("UPDATE formula_version SET definition = '" + def + "' WHERE version = 3");
    Json e = err("compute_profit", {{"input", {{"revenue", 1}}}});
    EXPECT_EQ(e["code"], "JSON_ERROR") << def;
    // rfind with start 0 tests for a prefix. The parser's own detail after it is left open.
    EXPECT_EQ(e["message"].get<std::string>().rfind("JSON 解析错误: ", 0), 0u) << e.dump();
  }

  exec("UPDATE formula_version SET is_active = 0");
  // Both commands need an active formula and answer with the same error. compute_profit does not
  // fall back to an inactive version.
  const Json none = {{"code", "INTERNAL"}, {"message", "无启用的利润口径"}};
  EXPECT_EQ(err("get_active_formula"), none);
  EXPECT_EQ(err("compute_profit", {{"input", {{"revenue", 1}}}}), none);
}

// Derives from ProfitTest for exec() and the dispatcher helpers; the tests of the base fixture are
// not run again for it.
class DashboardTest : public ProfitTest {
 protected:
  void SetUp() override {
    ProfitTest::SetUp();
    // The stores made by store() name this account as their sellerId, so it is put in place first.
    // The base SetUp has to run before it because the insert uses state().
    ASSERT_TRUE(
        services::store::insert_seller_account_row(state(), "seller", "卖家", "NA", {}, "ref")
            .ok());
  }

  std::string store(const std::string& name, Json extra = Json::object()) {
    Json in = {{"sellerId", "seller"},
               {"marketplaceId", "ATVPDKIKX0DER"},
               {"displayName", name},
               {"currency", "USD"}};
    // Members of extra replace defaults of the same name, which is how a test picks another
    // marketplace.
    for (auto& [k, v] : extra.items()) in[k] = v;
    return ok("create_store", {{"input", in}}).get<std::string>();
  }

  void settle(const std::string& store_id, double amount) {
    // The counter is static and never restarts, so each settlement gets its own id and natural
    // key, and two amounts for one store stay two rows.
    static int n = 0;
    const std::string key = std::to_string(++n);
    exec("INSERT INTO settlement (id, store_id, natural_key, amount, currency) VALUES ('st" + key +
         "', '" + store_id + "', 'k" + key + "', " + std::to_string(amount) + ", 'USD')");
  }
};

TEST_F(DashboardTest, EmptyDatabase) {
  // With no rows the sums and the average are 0.0 rather than null; dataPending is what tells
  // missing data from a real zero.
  EXPECT_EQ(ok("dashboard_summary"), (Json{{"storeCount", 0},
                                           {"marketplaceCount", 0},
                                           {"groupCount", 0},
                                           {"abnormalCount", 0},
                                           {"gmv", 0.0},
                                           {"netProfit", 0.0},
                                           {"adSpend", 0.0},
                                           {"avgAcos", 0.0},
                                           {"alertCount", 0},
                                           {"dataPending", true}}));
  EXPECT_EQ(ok("store_overview"), Json::array());
  // A job type that has never run is no error: the answer repeats the type with status never and
  // null times.
  EXPECT_EQ(ok("get_sync_freshness", {{"jobType", "orders"}}), (Json{{"jobType", "orders"},
                                                                     {"status", "never"},
                                                                     {"lastRunAt", nullptr},
                                                                     {"windowStart", nullptr},
                                                                     {"windowEnd", nullptr},
                                                                     {"lastError", nullptr},
                                                                     {"attempts", 0}}));
}

TEST_F(DashboardTest, CountsAndSettlementTotals) {
  std::string group = ok("create_store_group", {{"input", {{"name", "G"}}}}).get<std::string>();
  std::string a = store("A", {{"groupId", group}, {"sortOrder", 1}});
  std::string b = store("B", {{"status", "paused"}, {"sortOrder", 2}});
  std::string gone = store("Gone", {{"marketplaceId", "A1PA6795UKMFR9"}, {"status", "error"}});
  // The deleted store had its own marketplace and status error, so counting it would make the
  // store, marketplace and abnormal counts below one too high. The one abnormal store left is the
  // paused B.
  ok("delete_store", {{"id", gone}});

  Json summary = ok("dashboard_summary");
  EXPECT_EQ(summary["storeCount"], 2);
  EXPECT_EQ(summary["marketplaceCount"], 1);
  EXPECT_EQ(summary["groupCount"], 1);
  EXPECT_EQ(summary["abnormalCount"], 1);
  EXPECT_EQ(summary["dataPending"], true);

  settle(a, 100);
  settle(a, 20);
  settle(b, -30);
  settle(gone, 7);  // a deleted store still counts towards gmv
  summary = ok("dashboard_summary");
  // 100 + 20 - 30 + 7 = 127. The overview leaves the deleted store out, so its totals, 120 and
  // -30, add up to 90 and do not match gmv.
  EXPECT_EQ(summary["gmv"], 127.0);
  EXPECT_EQ(summary["dataPending"], false);

  Json overview = ok("store_overview");
  ASSERT_EQ(overview.size(), 2u);
  EXPECT_EQ(overview[0], (Json{{"storeId", a},
                               {"displayName", "A"},
                               {"countryCode", "US"},
                               {"marketplaceName", "美国"},
                               {"groupName", "G"},
                               {"status", "active"},
                               {"settlementTotal", 120.0},
                               {"netProfit", 0.0},
                               {"acos", 0.0}}));
  EXPECT_EQ(overview[1]["settlementTotal"], -30.0);
  EXPECT_TRUE(overview[1]["groupName"].is_null());

  std::string c = store("C", {{"sortOrder", 3}});
  EXPECT_EQ(ok("store_overview")[2]["storeId"], c);
  // A store without settlements keeps its line in the overview, with a total of 0.0.
  EXPECT_EQ(ok("store_overview")[2]["settlementTotal"], 0.0);
}

TEST_F(DashboardTest, SyncFreshnessTakesTheLatestJobOfTheType) {
  exec(R"(INSERT INTO sync_job (id, store_id, job_type, status, window_start, window_end,
                                attempts, last_error, last_run_at, updated_at) VALUES
          ('j1', 's1', 'orders', 'failed', 'w1', 'w2', 3, 'timeout', '2026-01-01 10:00:00',
           '2026-01-01 10:00:00'),
          ('j2', 's2', 'orders', 'success', NULL, NULL, 0, NULL, '2026-01-02 10:00:00',
           '2026-01-02 10:00:00'),
          ('j3', 's1', 'finances', 'running', NULL, NULL, 1, NULL, NULL,
           '2026-02-01 10:00:00');)");
  // j2 wins over j1 although it belongs to another store: jobs are compared across stores. j3 is
  // newer than both but of another type.
  EXPECT_EQ(ok("get_sync_freshness", {{"jobType", "orders"}}),
            (Json{{"jobType", "orders"},
                  {"status", "success"},
                  {"lastRunAt", "2026-01-02 10:00:00"},
                  {"windowStart", nullptr},
                  {"windowEnd", nullptr},
                  {"lastError", nullptr},
                  {"attempts", 0}}));
  // Moves j1 ahead by updated_at while its last_run_at stays the older one, which shows that
  // updated_at decides.
  exec("UPDATE sync_job SET updated_at = '2026-03-01 00:00:00' WHERE id = 'j1'");
  Json j = ok("get_sync_freshness", {{"jobType", "orders"}});
  EXPECT_EQ(j["status"], "failed");
  EXPECT_EQ(j["windowStart"], "w1");
  EXPECT_EQ(j["lastError"], "timeout");
  EXPECT_EQ(j["attempts"], 3);
  // The type is matched as sent: a leading space makes it an unknown type, not an error.
  EXPECT_EQ(ok("get_sync_freshness", {{"jobType", " orders"}})["status"], "never");
}

}  // namespace
}  // namespace velstrand
