// Inventory commands through the dispatcher on a real data folder: the
// upsert on store and SKU, the list order, and the replenishment arithmetic
// with its risk levels, wrap-around and saturation at the 64-bit limits.
#include "services/inventory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand {
namespace {

using testing::DispatcherTest;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

class InventoryTest : public DispatcherTest {
 protected:
  // Stores one row through the command and answers the id that the command returned. After an
  // update that is not the id of the stored row, as the test on keeping the first id shows, so use
  // `item` to look at what was really kept.
  std::string upsert(Json input) {
    return ok("upsert_inventory", {{"input", std::move(input)}}).get<std::string>();
  }

  // Looks the row up through the list command, so the checks see what a page would get. A missing
  // row is recorded as a failure and null is returned, which lets the calling test run on to its
  // own checks.
  Json item(const std::string& store, const std::string& sku) {
    for (const auto& row : ok("list_inventory", {{"storeId", store}})) {
      if (row["sku"] == sku) return row;
    }
    ADD_FAILURE() << "no row " << store << "/" << sku;
    return nullptr;
  }
};

TEST_F(InventoryTest, ReplenishmentPlans) {
  // The five numeric inputs stand next to the four results they must give. `days` is Json rather
  // than double because the answer is null when there is no positive sales rate to divide by.
  struct Case {
    const char* sku;
    int64_t available, inbound, lead, safety;
    double daily;
    Json days;  // null when daily sales are not positive
    int64_t reorder, suggested;
    const char* risk;
  };
  // Row 01 traced: cover is 50 / 2 = 25 days, counting available stock without inbound; the
  // reorder point is 2 * (30 + 14) = 88; the suggestion is 88 - 50 - 10 = 28. Cover of 25 does not
  // exceed the lead time of 30, so the risk is high. Rows 03 to 05 fix the borders: 30 is still
  // high, 44 still medium, 45 low. In row 10 the double product 1.1 * 50 lands just above 55, so
  // rounding up gives 56.
  const std::vector<Case> cases = {
      {"01 worked example", 50, 10, 30, 14, 2, 25.0, 88, 28, "high"},
      {"02 covered past lead time", 40, 10, 30, 14, 1, 40.0, 44, 0, "medium"},
      {"03 cover equals lead time", 30, 0, 30, 14, 1, 30.0, 44, 14, "high"},
      {"04 cover equals total cover", 44, 0, 30, 14, 1, 44.0, 44, 0, "medium"},
      {"05 cover above total cover", 45, 0, 30, 14, 1, 45.0, 44, 0, "low"},
      {"06 no sales", 10, 0, 30, 14, 0, nullptr, 0, 0, "low"},
      {"07 no sales, negative stock", -5, 0, 30, 14, 0, nullptr, 0, 5, "low"},
      {"08 negative sales", 0, 0, 30, 14, -1, nullptr, -44, 0, "low"},
      {"09 negative sales, deep negative stock", -50, 0, 30, 14, -1, nullptr, -44, 6, "low"},
      {"10 float product rounds up", 0, 0, 36, 14, 1.1, 0.0, 56, 56, "high"},
      {"11 ceiling of 13.2", 0, 0, 30, 14, 0.3, 0.0, 14, 14, "high"},
      // lead + safety wraps to the minimum; the product saturates low.
      {"12 cover wraps around", 0, 0, kMax, 1, 2, 0.0, kMin, 0, "high"},
      // reorder point minus stock wraps past the minimum to the maximum.
      {"13 suggestion wraps around", 1, 0, kMax, 1, 2, 0.5, kMin, kMax, "high"},
      {"14 product beyond the range saturates high", 0, -1, kMax, 0, 1e10, 0.0, kMax, 0, "high"},
      {"15 infinite product saturates high", 0, 0, 30, 14, 1e308, 0.0, kMax, kMax, "high"},
  };
  // The SKUs begin with a running number because plans come back sorted by SKU; that keeps
  // `plans[i]` next to `cases[i]`. The large `reserved` value is the same in each row and enters
  // none of the expected results, so a formula that began to subtract it would fail at once.
  for (const auto& c : cases) {
    upsert({{"storeId", "s1"},
            {"sku", c.sku},
            {"available", c.available},
            {"inbound", c.inbound},
            {"reserved", 999},
            {"dailySales", c.daily},
            {"leadTimeDays", c.lead},
            {"safetyStockDays", c.safety}});
  }
  Json plans = ok("replenishment_plans", {{"storeId", "s1"}});
  // Must stop the test on a mismatch, since the loop below indexes `plans` by the position in
  // `cases`.
  ASSERT_EQ(plans.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const Json& p = plans[i];
    SCOPED_TRACE(c.sku);
    EXPECT_EQ(p["sku"], c.sku);
    EXPECT_EQ(p["daysOfCover"], c.days);
    EXPECT_EQ(p["reorderPoint"], c.reorder);
    EXPECT_EQ(p["suggestedQty"], c.suggested);
    EXPECT_EQ(p["stockoutRisk"], c.risk);
    EXPECT_EQ(p["reserved"], 999);
  }

  // The plan is flat: the members of the inventory item come first, in order, and the four
  // computed ones follow. The order is part of what is checked.
  std::vector<std::string> keys;
  for (auto& [k, v] : plans[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "storeId", "sku", "asin", "available", "inbound",
                                            "reserved", "dailySales", "leadTimeDays",
                                            "safetyStockDays", "updatedAt", "daysOfCover",
                                            "reorderPoint", "suggestedQty", "stockoutRisk"}));
}

// Values that JSON cannot carry but a stored row or a caller of the service
// can: not a number and infinities.
TEST(ReplenishmentArithmetic, NonFiniteDailySales) {
  // These rows call the service directly. Not a number is treated like a rate that is not
  // positive, so it yields reorder point 0 and low risk. With infinite sales the cover is 3 /
  // infinity = 0 days, hence high risk, and the reorder point saturates at the limit matching the
  // sign.
  struct Case {
    double daily;
    int64_t reorder;
    const char* risk;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {std::nan(""), 0, "low"},
      {inf, kMax, "high"},
      {-inf, kMin, "low"},
  };
  for (const auto& c : cases) {
    services::inventory::InventoryItem item;
    item.available = 3;
    item.leadTimeDays = 30;
    item.safetyStockDays = 14;
    item.dailySales = c.daily;
    auto plan = services::inventory::plan_for(item);
    EXPECT_EQ(plan.reorderPoint, c.reorder) << c.daily;
    EXPECT_EQ(plan.stockoutRisk, c.risk) << c.daily;
  }
  // Zero cover times infinity is not a number.
  services::inventory::InventoryItem zero;
  // The other members keep their defaults, among them the lead time and safety days whose sum is
  // the zero meant above. The undefined product has to become 0 before it reaches an integer.
  zero.dailySales = inf;
  EXPECT_EQ(services::inventory::plan_for(zero).reorderPoint, 0);
}

TEST_F(InventoryTest, UpsertKeepsTheFirstIdAndReplacesEverything) {
  std::string first = upsert({{"storeId", "s1"},
                              {"sku", "K"},
                              {"asin", "B1"},
                              {"available", 5},
                              {"inbound", 6},
                              {"reserved", 7},
                              {"dailySales", 1.5},
                              {"leadTimeDays", 20},
                              {"safetyStockDays", 7}});
  Json row = item("s1", "K");
  EXPECT_EQ(row["id"], first);
  EXPECT_EQ(row["asin"], "B1");
  EXPECT_EQ(row["dailySales"], 1.5);
  EXPECT_EQ(row["leadTimeDays"], 20);
  EXPECT_EQ(row["safetyStockDays"], 7);

  // This input leaves out most members on purpose, to tell replacing from merging.
  std::string second =
      upsert({{"storeId", "s1"}, {"sku", "K"}, {"available", -5}, {"dailySales", -1}});
  // The second call answers a different id from the first, yet the row keeps the id it was created
  // with. The returned value therefore cannot be used to find a row that already existed.
  EXPECT_NE(second, first);
  row = item("s1", "K");
  EXPECT_EQ(row["id"], first);
  // Omitted members fall back to defaults instead of keeping their old values: asin B1 becomes
  // null, inbound 6 and reserved 7 become 0, lead time 20 becomes 30 and safety stock 7 becomes
  // 14.
  EXPECT_TRUE(row["asin"].is_null());
  EXPECT_EQ(row["available"], -5);
  EXPECT_EQ(row["inbound"], 0);
  EXPECT_EQ(row["reserved"], 0);
  EXPECT_EQ(row["dailySales"], -1.0);
  EXPECT_EQ(row["leadTimeDays"], 30);
  EXPECT_EQ(row["safetyStockDays"], 14);
  EXPECT_EQ(ok("list_inventory").size(), 1u);

  // The stored defaults feed the plan.
  upsert({{"storeId", "s1"}, {"sku", "K"}, {"dailySales", 1}, {"leadTimeDays", nullptr}});
  // 1 * (30 + 14) = 44. The lead time was sent as an explicit null, which counts as omitted for
  // this member, whereas null for `available` is refused further down.
  EXPECT_EQ(ok("replenishment_plans")[0]["reorderPoint"], 44);
}

TEST_F(InventoryTest, ListOrderAndStoreFilter) {
  upsert({{"storeId", "s2"}, {"sku", "B"}});
  upsert({{"storeId", "s1"}, {"sku", "C"}});
  upsert({{"storeId", "s1"}, {"sku", "B"}});
  upsert({{"storeId", "s1"}, {"sku", "A"}});

  std::vector<std::string> all;
  for (const auto& r : ok("list_inventory")) all.push_back(r["sku"]);
  // Rows were added out of order and across two stores. The result is sorted by SKU over both
  // stores, not grouped by store, which is why the two B rows sit side by side.
  EXPECT_EQ(all, (std::vector<std::string>{"A", "B", "B", "C"}));
  EXPECT_EQ(ok("replenishment_plans").size(), 4u);
  EXPECT_EQ(ok("list_inventory", {{"storeId", nullptr}}).size(), 4u);
  EXPECT_EQ(ok("list_inventory", {{"storeId", "s2"}}).size(), 1u);
  // An empty store id is a real filter that matches no row here; null, one step above, means no
  // filter at all. An unknown or empty store gives an empty array, not an error.
  EXPECT_EQ(ok("list_inventory", {{"storeId", ""}}), Json::array());
  EXPECT_EQ(ok("replenishment_plans", {{"storeId", "none"}}), Json::array());
}

TEST_F(InventoryTest, RefusedInputs) {
  // Both fields share one message, so the answer does not tell which of them was blank. A no-break
  // space and a tab count as blank too.
  const Json blank = {{"code", "INVALID_INPUT"}, {"message", "参数无效: store_id / sku 不能为空"}};
  EXPECT_EQ(err("upsert_inventory", {{"input", {{"storeId", "s1"}, {"sku", " \u00a0"}}}}), blank);
  EXPECT_EQ(err("upsert_inventory", {{"input", {{"storeId", "\t"}, {"sku", "K"}}}}), blank);

  struct Case {
    const char* member;
    Json value;
    std::string reason;
  };
  // 9223372036854775808 is 2^63, one more than int64_t can hold, so it is refused instead of
  // wrapping. The texts are those of the argument readers, which means that these inputs are
  // stopped before the service sees them.
  const std::vector<Case> cases = {
      {"leadTimeDays", 1.5, "invalid type: floating point `1.5`, expected i64"},
      {"available", nullptr, "invalid type: null, expected i64"},
      {"dailySales", "2", "invalid type: string \"2\", expected f64"},
      {"inbound", 9223372036854775808ull,
       "invalid value: integer `9223372036854775808`, expected i64"},
  };
  for (const auto& c : cases) {
    // The base input is accepted as it stands, so the one member added next is what causes the
    // refusal.
    Json in = {{"storeId", "s1"}, {"sku", "K"}};
    in[c.member] = c.value;
    EXPECT_EQ(err("upsert_inventory", {{"input", in}}),
              "invalid args `input` for command `upsert_inventory`: " + c.reason)
        << c.member;
  }
  EXPECT_EQ(err("replenishment_plans", {{"storeId", 5}}),
            "invalid args `storeId` for command `replenishment_plans`: invalid type: integer `5`, "
            "expected a string");
  // Closes the test by showing that no refused call left a row behind.
  EXPECT_EQ(ok("list_inventory"), Json::array());
}

}  // namespace
}  // namespace velstrand
