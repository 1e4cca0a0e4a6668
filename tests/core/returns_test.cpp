// Return commands through the dispatcher on a real data folder: upserts on
// the natural key, the list order and store filter, and the per-SKU
// statistics with their abnormal flags, the "UNKNOWN" group and the sort.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand::testing {
namespace {

// Stores returns through upsert_return and reads them back either one by one with list_returns or
// grouped per SKU with return_stats. The row() helper writes a compact record with a fixed report
// date, while skus() and by_sku() reduce an answer to its order or to a lookup by SKU. The rows of
// a test share one real database, so a repeated natural key replaces an earlier row instead of
// adding one. Tests that need several rows of one SKU in a store therefore vary the reason.
class ReturnsTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    add_stores({"store-a", "store-b"});
  }

  // Returns the id the command answered, which names the stored row only when the call inserted
  // one.
  std::string upsert(const Json& input) {
    return ok("upsert_return", {{"input", input}}).get<std::string>();
  }

  // A return row of `store`; members given as null are left out.
  void row(const std::string& store, const Json& sku, const std::string& reason, int quantity,
           int units_sold, const Json& asin = nullptr, double refund = 0) {
    // The report date is the same for all rows, so store, SKU and reason alone decide whether a
    // call adds a row. Two calls with the same three non-null values leave a single row holding
    // the later figures.
    Json input = {{"storeId", store},        {"reason", reason},       {"quantity", quantity},
                  {"unitsSold", units_sold}, {"refundAmount", refund}, {"reportDate", "2026-07"}};
    if (!sku.is_null()) input["sku"] = sku;
    if (!asin.is_null()) input["asin"] = asin;
    upsert(input);
  }

  // Writes a null SKU as "<null>", because list_returns keeps it apart from the empty SKU and the
  // order tests need to see both.
  static std::vector<std::string> skus(const Json& list) {
    std::vector<std::string> out;
    for (const auto& r : list)
      out.push_back(r["sku"].is_null() ? "<null>" : r["sku"].get<std::string>());
    return out;
  }

  // Needs a non-null SKU in each entry, which holds for return_stats because it names the null
  // group "UNKNOWN". Two entries with the same SKU would collapse into the later one, so a
  // duplicate group shows only in the skus() list.
  static std::map<std::string, Json> by_sku(const Json& stats) {
    std::map<std::string, Json> out;
    for (const auto& s : stats) out[s["sku"].get<std::string>()] = s;
    return out;
  }
};

// Store, SKU, reason and report date form the key and stay the same across both calls. The other
// members change, the ASIN among them, which shows that the ASIN is not part of the key.
TEST_F(ReturnsTest, UpsertOnSameKeyKeepsFirstIdAndReplacesTheFigures) {
  Json input = {{"storeId", "store-a"}, {"sku", "SKU-1"},
                {"asin", "B001"},       {"reason", "defective"},
                {"quantity", 3},        {"refundAmount", 29.97},
                {"sellable", 1},        {"unsellable", 2},
                {"unitsSold", 40},      {"reportDate", "2026-07-01"}};
  auto first = upsert(input);
  input["asin"] = "B002";
  input["quantity"] = 5;
  input["refundAmount"] = 12;
  input["sellable"] = 4;
  input["unsellable"] = 1;
  input["unitsSold"] = 60;
  auto second = upsert(input);
  // The second call answers a fresh id although it updates the first row; the list below still
  // carries the first id.
  EXPECT_NE(first, second);

  EXPECT_EQ(ok("list_returns", {{"storeId", "store-a"}}), Json::parse(R"([{"id":")" + first + R"(",
      "storeId":"store-a","sku":"SKU-1","asin":"B002","reason":"defective","quantity":5,
      "refundAmount":12.0,"sellable":4,"unsellable":1,"unitsSold":60,"reportDate":"2026-07-01"}])"));
}

TEST_F(ReturnsTest, AbsentKeyPartsNeverMergeAndDefaultToNullAndZero) {
  auto id = upsert({{"storeId", "store-b"}});
  EXPECT_EQ(ok("list_returns", {{"storeId", "store-b"}}), Json::parse(R"([{"id":")" + id + R"(",
      "storeId":"store-b","sku":null,"asin":null,"reason":null,"quantity":0,"refundAmount":0.0,
      "sellable":0,"unsellable":0,"unitsSold":0,"reportDate":null}])"));

  // The reason is left out and stored as null. SQLite treats nulls in a UNIQUE key as different
  // from each other, so the second identical call finds no conflict and inserts another row.
  for (int i = 0; i < 2; ++i) {
    upsert({{"storeId", "store-a"}, {"sku", "S"}, {"reportDate", "2026-07"}, {"quantity", 1}});
  }
  EXPECT_EQ(ok("list_returns", {{"storeId", "store-a"}}).size(), 2u);
}

TEST_F(ReturnsTest, UpsertRefusesBlankStoreAndMistypedMembers) {
  // Blank covers the empty string, plain spaces, and the ideographic space followed by a line
  // break.
  for (const char* store : {"", "   ", "\u3000\n"}) {
    EXPECT_EQ(err("upsert_return", {{"input", {{"storeId", store}, {"sku", "S"}}}}),
              (Json{{"code", "INVALID_INPUT"}, {"message", "参数无效: store_id 不能为空"}}));
  }
  struct Case {
    Json input;
    std::string reason;
  };
  // These fail while the arguments are decoded, so the answer is a plain string. Absent numbers
  // default to 0, but an explicit null is refused, and the text "9.99" is not converted to a
  // number.
  const std::vector<Case> cases = {
      {{{"sku", "S"}}, "missing field `storeId`"},
      {{{"storeId", "s"}, {"quantity", 1.5}}, "invalid type: floating point `1.5`, expected i64"},
      {{{"storeId", "s"}, {"unitsSold", nullptr}}, "invalid type: null, expected i64"},
      {{{"storeId", "s"}, {"refundAmount", nullptr}}, "invalid type: null, expected f64"},
      {{{"storeId", "s"}, {"refundAmount", "9.99"}}, "invalid type: string \"9.99\", expected f64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err("upsert_return", {{"input", c.input}}),
              "invalid args `input` for command `upsert_return`: " + c.reason);
  }
  EXPECT_TRUE(ok("list_returns").empty());
}

TEST_F(ReturnsTest, ListOrdersBySkuNullFirstAndFiltersByStore) {
  row("store-a", "b", "r", 1, 1);
  row("store-b", "B", "r", 1, 1);
  row("store-a", nullptr, "r", 1, 1);
  row("store-b", "a", "r", 1, 1);
  row("store-a", "", "r", 1, 1);

  // Null sorts before the empty string, and letters sort by byte value, so "B" (66) comes before
  // "a" (97). The insertion order differs, so the result must come from sorting.
  EXPECT_EQ(skus(ok("list_returns")), (std::vector<std::string>{"<null>", "", "B", "a", "b"}));
  EXPECT_EQ(skus(ok("list_returns", {{"storeId", nullptr}})), skus(ok("list_returns")));
  EXPECT_EQ(skus(ok("list_returns", {{"storeId", "store-a"}})),
            (std::vector<std::string>{"<null>", "", "b"}));
  EXPECT_EQ(skus(ok("list_returns", {{"storeId", "store-b"}})),
            (std::vector<std::string>{"B", "a"}));
  EXPECT_TRUE(ok("list_returns", {{"storeId", ""}}).empty());
  // The filter compares the store id as given: a leading space is not trimmed and matches nothing.
  EXPECT_TRUE(ok("list_returns", {{"storeId", " store-a"}}).empty());
}

// A group's rate is its summed quantity divided by its largest units sold. A-1 has (3 + 2 + 1) /
// 50 = 0.12 and is abnormal. Summing the units would give 6 / 140, about 0.043, and lose the flag.
// The UNKNOWN group has (1 + 1 + 2) / 20 = 0.2.
TEST_F(ReturnsTest, StatsGroupSumAndFlagPerSku) {
  // Units sold is the largest figure of the SKU's rows, not their sum.
  row("store-a", "A-1", "defective", 3, 50, "B0A1", 30);
  row("store-a", "A-1", "damaged", 2, 50, "B0A1", 20.5);
  row("store-a", "A-1", "other", 1, 40, "B0A1", 9.5);
  // Exactly at the default threshold: not abnormal.
  row("store-a", "B-2", "defective", 4, 50);
  // Nothing sold: no rate.
  row("store-a", "C-3", "defective", 2, 0);
  // Rows without a SKU share the "UNKNOWN" group with rows named so.
  row("store-a", nullptr, "defective", 1, 10);
  row("store-a", nullptr, "damaged", 1, 0, "B0NULL");
  row("store-a", "UNKNOWN", "defective", 2, 20, "B0UNK");
  // The empty SKU is a group of its own.
  row("store-a", "", "defective", 1, 0);
  // Equal rates keep name order.
  row("store-a", "E-5", "defective", 1, 10);
  row("store-a", "D-4", "defective", 1, 10);
  // A zero rate sorts among the groups without one.
  row("store-a", "F-6", "defective", 0, 10);
  // The row() helper has no parameter for these two columns, so SQL fills them in. Over the three
  // A-1 rows sellable adds up to 1 + 1 + 1 = 3 and unsellable to 2 + 1 + 0 = 3.
  exec_sql("UPDATE return_record SET sellable = 1, unsellable = quantity - 1 WHERE sku = 'A-1'");

  auto stats = ok("return_stats", {{"storeId", "store-a"}});
  // Rates fall from 0.2 to 0.08, then the groups with no rate or a zero rate follow by name. D-4
  // stands before E-5 although it was inserted later, so the name decides the tie.
  EXPECT_EQ(skus(stats),
            (std::vector<std::string>{"UNKNOWN", "A-1", "D-4", "E-5", "B-2", "", "C-3", "F-6"}));
  // Looking up an absent SKU with [] would add a null entry instead of failing. The list
  // comparison above has already proved that the groups read below exist.
  auto g = by_sku(stats);
  EXPECT_EQ(g["A-1"], Json::parse(R"({"sku":"A-1","asin":"B0A1","totalQuantity":6,"refundLoss":60.0,
      "sellable":3,"unsellable":3,"unitsSold":50,"returnRate":0.12,"isAbnormal":true})"));
  EXPECT_EQ(g["B-2"]["returnRate"], 0.08);
  EXPECT_EQ(g["B-2"]["isAbnormal"], false);
  EXPECT_EQ(g["C-3"], Json::parse(R"({"sku":"C-3","asin":null,"totalQuantity":2,"refundLoss":0.0,
      "sellable":0,"unsellable":0,"unitsSold":0,"returnRate":null,"isAbnormal":false})"));
  // The first row of this group has no ASIN, and that null does not hide the ASIN of the other
  // rows.
  EXPECT_EQ(g["UNKNOWN"]["asin"], "B0NULL");
  EXPECT_EQ(g["UNKNOWN"]["totalQuantity"], 4);
  EXPECT_EQ(g["UNKNOWN"]["unitsSold"], 20);
  EXPECT_EQ(g["UNKNOWN"]["returnRate"], 0.2);
  EXPECT_EQ(g[""]["totalQuantity"], 1);
  EXPECT_EQ(g[""]["returnRate"], nullptr);
  EXPECT_EQ(g["F-6"]["returnRate"], 0.0);
}

TEST_F(ReturnsTest, ThresholdDecidesWhichRatesAreAbnormal) {
  row("store-a", "HIGH", "r", 12, 100);  // 0.12
  row("store-a", "AT", "r", 8, 100);     // 0.08
  row("store-a", "LOW", "r", 1, 100);    // 0.01
  row("store-a", "ZERO", "r", 0, 100);   // 0
  row("store-a", "NONE", "r", 3, 0);     // no rate
  struct Case {
    Json threshold;  // "absent": key left out
    std::map<std::string, bool> abnormal;
  };
  // The comparison is strict: at threshold 0.12 the rate 0.12 is not abnormal. A null threshold
  // acts like an absent one and gives the default. With -1 even a zero rate is flagged, but a SKU
  // with nothing sold has no rate and stays unflagged at each threshold.
  const std::vector<Case> cases = {
      {"absent", {{"HIGH", true}, {"AT", false}, {"LOW", false}, {"ZERO", false}, {"NONE", false}}},
      {nullptr, {{"HIGH", true}, {"AT", false}, {"LOW", false}, {"ZERO", false}, {"NONE", false}}},
      {0, {{"HIGH", true}, {"AT", true}, {"LOW", true}, {"ZERO", false}, {"NONE", false}}},
      {0.01, {{"HIGH", true}, {"AT", true}, {"LOW", false}, {"ZERO", false}, {"NONE", false}}},
      {0.12, {{"HIGH", false}, {"AT", false}, {"LOW", false}, {"ZERO", false}, {"NONE", false}}},
      {-1, {{"HIGH", true}, {"AT", true}, {"LOW", true}, {"ZERO", true}, {"NONE", false}}},
  };
  for (const auto& c : cases) {
    Json args = {{"storeId", "store-a"}};
    if (c.threshold != "absent") args["threshold"] = c.threshold;
    std::map<std::string, bool> got;
    for (const auto& s : ok("return_stats", args))
      got[s["sku"].get<std::string>()] = s["isAbnormal"].get<bool>();
    // Whole maps are compared, so a SKU missing from the answer or an extra one fails as well as a
    // wrong flag.
    EXPECT_EQ(got, c.abnormal) << "threshold " << c.threshold.dump();
  }
  // A mistyped threshold is reported under its own argument name, not under `input`, and is
  // refused instead of falling back to the default.
  EXPECT_EQ(err("return_stats", {{"threshold", "0.1"}}),
            "invalid args `threshold` for command `return_stats`: invalid type: string \"0.1\", "
            "expected f64");
}

TEST_F(ReturnsTest, StatsCoverOneStoreOrAll) {
  row("store-a", "A-1", "defective", 3, 50);
  row("store-a", "A-2", "defective", 1, 50);
  row("store-b", "A-1", "defective", 10, 20);
  row("store-b", nullptr, "defective", 1, 100, "B0B");

  auto a = by_sku(ok("return_stats", {{"storeId", "store-a"}}));
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(a["A-1"]["totalQuantity"], 3);
  EXPECT_EQ(a["A-1"]["unitsSold"], 50);

  auto all = ok("return_stats");
  EXPECT_EQ(skus(all), (std::vector<std::string>{"A-1", "A-2", "UNKNOWN"}));
  // Without a store filter, A-1 merges across both stores: the quantities add up to 3 + 10 = 13,
  // units sold is the larger of 50 and 20, and the rate is 13 / 50 = 0.26.
  EXPECT_EQ(all[0]["totalQuantity"], 13);
  EXPECT_EQ(all[0]["unitsSold"], 50);
  EXPECT_EQ(all[0]["returnRate"], 0.26);
  EXPECT_EQ(ok("return_stats", {{"storeId", nullptr}}), all);
  EXPECT_TRUE(ok("return_stats", {{"storeId", ""}}).empty());
}

}  // namespace
}  // namespace velstrand::testing
