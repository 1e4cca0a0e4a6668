// dashboard_summary, store_overview and list_products answer the same bytes
// as the record-per-row code they replaced, on the demo data and on a
// generated database of 10,000 stores, products and settlement rows with
// awkward texts and numbers. The replaced code is kept here as the reference.
#include <map>
#include <set>

#include "services/product.h"
#include "services/profit.h"
#include "services/store.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

namespace product = services::product;
namespace profit = services::profit;
namespace store = services::store;

// Compact, with non-ASCII text left unescaped. Invalid UTF-8 becomes the replacement character;
// the default handler would throw on the broken texts that generate() stores.
std::string dumped(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// ---- the replaced code ----

std::map<std::string, double> reference_totals(AppState& state) {
  auto conn = lock_connection(state);
  EXPECT_TRUE(conn.ok());
  // One row per store id found in settlement, so a store without settlements has no entry here.
  // COALESCE turns the sum of a store whose amounts are all NULL into 0.
  auto rows =
      (*conn)->query("SELECT store_id, COALESCE(SUM(amount), 0) FROM settlement GROUP BY store_id",
                     [](const database::Row& r) { return std::pair(r.text(0), r.real(1)); });
  EXPECT_TRUE(rows.ok());
  return {rows->begin(), rows->end()};
}

std::string reference_dashboard_summary(AppState& state) {
  auto stores = store::query_stores(state, std::nullopt);
  EXPECT_TRUE(stores.ok());
  auto totals = reference_totals(state);
  profit::DashboardSummary s;
  std::set<std::string> marketplaces;
  std::set<std::string> groups;
  // The sets count a marketplace or group once however many stores share it, and a store without a
  // group adds nothing. Any status other than "active" counts as abnormal.
  for (const auto& st : *stores) {
    marketplaces.insert(st.marketplaceId);
    if (st.groupId) groups.insert(*st.groupId);
    if (st.status != "active") ++s.abnormalCount;
  }
  s.storeCount = static_cast<int64_t>(stores->size());
  s.marketplaceCount = static_cast<int64_t>(marketplaces.size());
  s.groupCount = static_cast<int64_t>(groups.size());
  for (const auto& [store_id, total] : totals) {
    // The test is on a store's total, not on single rows, so negative amounts still lower a
    // store's sum before it is compared. Adding in the map's id order matters for equal bytes,
    // because rounding of doubles depends on the order of addition.
    if (total > 0) s.gmv += total;
  }
  // Pending means that settlement gave no group at all; totals that add up to zero do not count as
  // pending.
  s.dataPending = totals.empty();
  return dumped(Json(s));
}

// One row per listed store, in the order query_stores gives. A total whose id is not in that list
// is dropped here, although the dashboard sum above includes it.
std::string reference_store_overview(AppState& state) {
  auto stores = store::query_stores(state, std::nullopt);
  EXPECT_TRUE(stores.ok());
  auto totals = reference_totals(state);
  std::vector<profit::StoreOverviewRow> rows;
  for (auto& st : *stores) {
    auto it = totals.find(st.id);
    // The values go in by position, so they must follow the member order of StoreOverviewRow. A
    // store without a total gets 0.0, and the last two figures are fixed at 0.0.
    rows.push_back(profit::StoreOverviewRow{st.id, st.displayName, st.countryCode,
                                            st.marketplaceName, st.groupName, st.status,
                                            it == totals.end() ? 0.0 : it->second, 0.0, 0.0});
  }
  return dumped(Json(rows));
}

// nullopt asks for the products of all stores; an empty text is passed on as a filter of its own.
std::string reference_list_products(AppState& state, const std::optional<std::string>& store_id) {
  auto products = product::query_products(state, store_id);
  EXPECT_TRUE(products.ok());
  return dumped(Json(*products));
}

class AnswerTextTest : public testing::DispatcherTest {
 protected:
  // The bytes vlcall and the page channel send (the command's own text) and
  // the document tests read.
  void expect_same(const std::string& name, const Json& args, const std::string& reference) {
    // Adds the command and its arguments to each failure below, since the same checks run for many
    // calls.
    SCOPED_TRACE(name + " " + args.dump());
    commands::Answer raw = commands::call_command_text(state(), name, args);
    ASSERT_TRUE(raw.ok) << commands::value_text(raw.value);
    EXPECT_EQ(commands::value_text(raw.value), reference);
    // The document must dump to the same bytes again, which also pins member order and number
    // formatting on that path.
    EXPECT_EQ(dumped(ok(name, args)), reference);
  }

  // Each reference is computed just before its command runs, with no write in between, so both
  // read the same rows.
  void expect_all_same() {
    expect_same("dashboard_summary", Json::object(), reference_dashboard_summary(state()));
    expect_same("store_overview", Json::object(), reference_store_overview(state()));
    expect_same("list_products", Json::object(), reference_list_products(state(), std::nullopt));
    // Filters that may match nothing, and st-00042, which has 100 products in the generated data
    // (i = 42, 142, up to 9942).
    std::vector<std::string> ids = {"", "no-such-store", "st-00042"};
    {
      auto conn = lock_connection(state());
      ASSERT_TRUE(conn.ok());
      // Adds a store id that does have products. With an empty product table the query gives no
      // row and the list stays as it was.
      auto first = (*conn)->query("SELECT store_id FROM product ORDER BY store_id LIMIT 1",
                                  [](const database::Row& r) { return r.text(0); });
      ASSERT_TRUE(first.ok());
      ids.insert(ids.end(), first->begin(), first->end());
    }
    for (const auto& id : ids) {
      expect_same("list_products", {{"storeId", id}}, reference_list_products(state(), id));
    }
  }

  // 10,000 of each, generated in SQL: ties in every sort key, NULLs in the
  // optional columns, deleted stores and groups, Chinese, quotes,
  // backslashes, control characters and invalid UTF-8 in the texts,
  // fractions that do not round-trip through short decimals.
  void generate() {
    add_stores({"seed-store"});
    exec_sql(
        "INSERT INTO store_group (id, name) VALUES ('g0', '组 0'), ('g1', 'G \"1\"'), "
        "('g2', 'G\\2'), ('g3', 'gone')");
    exec_sql("UPDATE store_group SET deleted_at = '2024-01-01' WHERE id = 'g3'");
    // 10007 is prime, so i * 7919 % 10007 gives 10,000 different ids in scrambled order: i = 1
    // makes st-07919, i = 2 makes st-05831. Sort order has three values and created_at two, which
    // leaves many ties to break.
    exec_sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO store (id, seller_id, marketplace_id, group_id, display_name, currency, "
        "status, sort_order, created_at, deleted_at) "
        "SELECT printf('st-%05d', (i * 7919) % 10007), 'seller-1', "
        "CASE i % 3 WHEN 0 THEN 'ATVPDKIKX0DER' WHEN 1 THEN 'A1PA6795UKMFR9' "
        " ELSE 'A1F83G8C2ARO7P' END, "
        "CASE WHEN i % 5 = 0 THEN NULL ELSE 'g' || (i % 4) END, "
        "CASE i % 6 WHEN 0 THEN '店铺 ' || i WHEN 1 THEN 'tab' || char(9) || i "
        " WHEN 2 THEN CAST(X'E5BA97FF' AS TEXT) || i WHEN 3 THEN 'q\"' || i || '\\' "
        " WHEN 4 THEN char(1) || i ELSE 'Store ' || i END, "
        "'USD', CASE i % 7 WHEN 0 THEN 'paused' WHEN 1 THEN 'error' ELSE 'active' END, "
        "i % 3, '2024-01-0' || (i % 2 + 1), CASE WHEN i % 97 = 0 THEN '2024-02-01' END "
        "FROM n");
    // One settlement per store id, with sizes far apart: i = 1 gives 0.1, i = 2 gives -2e-7, i = 3
    // about 3.3e299. The multiplier differs from the one for stores, so a few stores lack a
    // settlement and a few settlements name no store.
    exec_sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO settlement (id, store_id, natural_key, amount, currency) "
        "SELECT 'se' || i, printf('st-%05d', (i * 31) % 10007), 'k' || i, "
        "CASE i % 4 WHEN 0 THEN ((i * 2654435761) % 1000003) / 7.0 - 50000 "
        " WHEN 1 THEN 0.1 * i WHEN 2 THEN -1e-7 * i ELSE 1e300 / i END, 'USD' FROM n");
    // Spreads the products evenly over 100 store ids. The NULL periods are different primes, so
    // the gaps fall in changing combinations. bsr counts down from 2^53, and 1e-320 * i stays
    // below the smallest normal double.
    exec_sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO product (id, store_id, asin, sku, title, price, currency, inventory, "
        "units_sold, bsr, rating, return_rate, acos, unit_profit, buy_box, listing_health, "
        "updated_at) "
        "SELECT 'p' || i, printf('st-%05d', i % 100), 'B0' || i, 'sku-' || i, "
        "CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '商品 \"' || i || '\" \\ ' || char(10) "
        " WHEN 2 THEN CAST(X'C328' AS TEXT) ELSE 'Title ' || i END, "
        "CASE WHEN i % 11 = 0 THEN NULL ELSE i * 0.37 END, "
        "CASE WHEN i % 13 = 0 THEN NULL ELSE 'USD' END, "
        "CASE WHEN i % 17 = 0 THEN NULL ELSE i * 3 - 5000 END, "
        "CASE WHEN i % 19 = 0 THEN NULL ELSE i % 50 END, "
        "CASE WHEN i % 23 = 0 THEN NULL ELSE 9007199254740993 - i END, "
        "CASE WHEN i % 29 = 0 THEN NULL ELSE (i % 50) / 10.0 END, "
        "CASE WHEN i % 31 = 0 THEN NULL ELSE 1.0 / i END, "
        "CASE WHEN i % 37 = 0 THEN NULL ELSE -0.0 * i END, "
        "CASE WHEN i % 41 = 0 THEN NULL ELSE 1e-320 * i END, "
        "i % 2, CASE i % 3 WHEN 0 THEN 'good' WHEN 1 THEN 'warning' ELSE '坏' END, "
        "'2024-03-0' || (i % 9 + 1) FROM n");
  }
};

TEST_F(AnswerTextTest, EmptyDatabase) { expect_all_same(); }

TEST_F(AnswerTextTest, DemoData) {
  ok("seed_demo_data");
  expect_all_same();
  // The demo has no settlement rows; a few make the totals count.
  exec_sql(
      "INSERT INTO settlement (id, store_id, natural_key, amount, currency) "
      "SELECT 'd' || id, id, 'dk' || id, 0.1, currency FROM store");
  // A second row per store under its own id and key makes each total a sum of 0.1 and 0.2, neither
  // of which has an exact double form.
  exec_sql(
      "INSERT INTO settlement (id, store_id, natural_key, amount, currency) "
      "SELECT 'e' || id, id, 'ek' || id, 0.2, currency FROM store");
  expect_all_same();
}

TEST_F(AnswerTextTest, GeneratedTenThousandRows) {
  generate();
  // At least, not exactly: seed-store comes on top of the generated rows. The counts are checked
  // first because a short table would make the comparison prove less than it claims.
  ASSERT_GE(scalar("SELECT COUNT(*) FROM store"), 10000);
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM product"), 10000);
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM settlement"), 10000);
  expect_all_same();
}

TEST_F(AnswerTextTest, AFailingQueryIsARejection) {
  add_stores({"s1"});
  // With the table gone by that name, the command's query fails inside the database.
  exec_sql("ALTER TABLE product RENAME TO product_gone");
  commands::Answer a = commands::call_command_text(state(), "list_products", Json::object());
  EXPECT_FALSE(a.ok);
  // A rejection carries a document and no ready-made text, so its code can be read as a member.
  EXPECT_EQ(commands::ready_json_text(a.value), nullptr);
  EXPECT_EQ(a.value["code"], "DATABASE_ERROR");
}

}  // namespace
}  // namespace velstrand
