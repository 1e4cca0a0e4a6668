// Demo data through the dispatcher on a real data folder: what a seeding
// writes into every table, that a second seeding writes nothing, and that
// clearing removes exactly the demo rows, never the user's own store, even
// when the settings entries were edited by hand.
#include "services/demo.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "services/ads.h"
#include "services/alerts.h"
#include "services/claims.h"
#include "services/customer.h"
#include "services/inventory.h"
#include "services/listing/drafts.h"
#include "services/product.h"
#include "services/profit.h"
#include "services/research.h"
#include "services/returns.h"
#include "services/tax.h"
#include "support/test_support.h"

namespace velstrand::testing {
namespace {

using namespace services;

// Every table whose rows hang on a store through store_id.
const std::vector<std::string> kStoreTables = {"product",
                                               "product_cost",
                                               "inventory_item",
                                               "keyword_research",
                                               "product_candidate",
                                               "review_alert",
                                               "buyer_message",
                                               "listing_draft",
                                               "ad_search_term",
                                               "alert_case",
                                               "monitor_alert",
                                               "return_record",
                                               "reimbursement_claim",
                                               "tax_record"};

// What one seeding leaves in each table, over the three stores.
const std::map<std::string, int64_t> kSeededRows = {
    {"seller_account", 1},    {"store", 3},          {"product", 9},
    {"product_cost", 9},      {"inventory_item", 9}, {"keyword_research", 9},
    {"product_candidate", 0}, {"review_alert", 3},   {"buyer_message", 3},
    {"listing_draft", 0},     {"ad_search_term", 9}, {"alert_case", 0},
    {"monitor_alert", 6},     {"return_record", 3},  {"reimbursement_claim", 3},
    {"tax_record", 3}};

// The totals over three stores: three products, one review and one message for each. It is
// compared as text, so the member order counts too.
const std::string kSummary = R"({"stores":3,"products":9,"reviews":3,"messages":3})";

// A template because the row writers may return results of different types. The message is
// streamed only when the expectation fails, so error() is not called on a success.
template <class T>
void expect_ok(const Result<T>& r) {
  EXPECT_TRUE(r.ok()) << r.error().message();
}

// Rows are counted directly in the tables, while the record of the seeding is read from three
// settings entries: the flag "demo_seeded", the list "demo_store_ids" and "demo_seller_id". Tests
// compare the two sides, or edit the entries to pull them apart.
class DemoTest : public DispatcherTest {
 protected:
  int64_t count(const std::string& table, const std::optional<std::string>& store_id = {}) {
    // A store is matched by its own id, the tables that hang on it by `store_id`. The seller table
    // is in neither group, so it is counted only without a store. Table and column names are
    // joined into the text because SQL parameters can stand only for values.
    const std::string column = table == "store" ? "id" : "store_id";
    if (!store_id) return scalar("SELECT COUNT(*) FROM " + table);
    return scalar("SELECT COUNT(*) FROM " + table + " WHERE " + column + " = ?1", *store_id);
  }

  // A snapshot of row counts for every table in kSeededRows. Comparing two of them shows rows
  // added or removed, but not rows changed in place.
  std::map<std::string, int64_t> all_counts() {
    std::map<std::string, int64_t> out;
    for (const auto& [table, _] : kSeededRows) out[table] = count(table);
    return out;
  }

  // The entry's value, or nullopt when get_config finds none.
  std::optional<std::string> config(const std::string& key) {
    auto a = call("get_config", {{"key", key}});
    if (!a.ok) return std::nullopt;
    return a.value.get<std::string>();
  }

  // The entry holds a JSON array as text. A missing entry reads as an empty list, the same as
  // after clearing.
  std::vector<std::string> demo_store_ids() {
    return Json::parse(config("demo_store_ids").value_or("[]")).get<std::vector<std::string>>();
  }

  Json store(const std::string& id) { return ok("get_store", {{"id", id}}); }

  // Seeding leaves the candidate table empty, so tests that need a row there add it with this.
  void add_candidate(const std::string& store_id) {
    ok("save_product_candidate",
       {{"input", {{"storeId", store_id}, {"title", "Cup"}, {"marketplace", "JP"}}}});
  }

  // A store of the user's own, with its own seller and one row in every
  // table that hangs on a store.
  std::string add_real_store() {
    // Region, marketplace and currency are the same as those of the German demo store, so clearing
    // cannot tell the two apart by market.
    auto id = ok("add_store_authorization", {{"input",
                                              {{"displayName", "我的店"},
                                               {"region", "EU"},
                                               {"marketplaceId", "A1PA6795UKMFR9"},
                                               {"currency", "EUR"},
                                               {"lwaClientId", "client"},
                                               {"lwaClientSecret", "secret"},
                                               {"refreshToken", "token"}}}})
                  .get<std::string>();
    // From here on most rows are written through the service functions directly, without the
    // dispatcher. Each writer must be given this store's id, or the later counts per table are
    // wrong.
    auto& s = state();

    product::ProductInput p;
    p.storeId = id;
    p.asin = "B0REAL0001";
    p.sku = "REAL-1";
    expect_ok(product::upsert_product_row(s, text::new_uuid(), p));
    expect_ok(profit::upsert_product_cost_row(s, text::new_uuid(), id, "REAL-1", 1, 1, 1,
                                              std::nullopt, "EUR", "2026-01-01", "manual"));
    inventory::InventoryItemInput item;
    item.storeId = id;
    item.sku = "REAL-1";
    expect_ok(inventory::upsert_inventory_item_row(s, text::new_uuid(), item));
    research::KeywordInput keyword;
    keyword.storeId = id;
    keyword.keyword = "mug";
    keyword.marketplace = "DE";
    expect_ok(research::upsert_keyword_row(s, text::new_uuid(), keyword));
    add_candidate(id);
    customer::ReviewAlertInput review;
    review.storeId = id;
    review.rating = 1;
    expect_ok(customer::insert_review_alert_row(s, review));
    customer::BuyerMessageInput message;
    message.storeId = id;
    expect_ok(customer::upsert_buyer_message_row(s, message));
    listing::ListingDraftInput draft;
    draft.storeId = id;
    draft.productName = "Mug";
    draft.targetLocale = "de";
    expect_ok(listing::upsert_listing_draft_row(s, draft));
    ads::AdSearchTermInput term;
    term.storeId = id;
    term.searchTerm = "mug";
    expect_ok(ads::upsert_ad_search_term_row(s, text::new_uuid(), term));
    alerts::MonitorAlertInput alert;
    alert.storeId = id;
    alert.alertType = "hijack";
    alert.title = "跟卖";
    // Kept in a variable because the case row below has to refer to this same alert.
    const std::string alert_id = text::new_uuid();
    expect_ok(alerts::insert_monitor_alert_row(s, alert_id, alert));
    expect_ok(alerts::insert_alert_case_row(s, text::new_uuid(), alert_id, id, std::nullopt,
                                            std::nullopt));
    returns::ReturnRecordInput ret;
    ret.storeId = id;
    ret.sku = "REAL-1";
    expect_ok(returns::upsert_return_record_row(s, text::new_uuid(), ret));
    claims::ReimbursementClaimInput claim;
    claim.storeId = id;
    claim.claimType = "lost";
    expect_ok(claims::insert_claim_row(s, claim));
    tax::TaxRecordInput tax_row;
    tax_row.storeId = id;
    tax_row.countryCode = "DE";
    tax_row.taxType = "VAT";
    expect_ok(tax::upsert_tax_record_row(s, text::new_uuid(), tax_row));
    return id;
  }

  // Expects exactly one row per table, matching what add_real_store writes, so both a lost and a
  // doubled row are caught. The name shows that the store itself was not overwritten.
  void expect_real_store_intact(const std::string& id) {
    EXPECT_EQ(count("store", id), 1);
    for (const auto& table : kStoreTables) EXPECT_EQ(count(table, id), 1) << table;
    EXPECT_EQ(store(id)["displayName"], "我的店");
  }

  // kSeededRows holds totals over three stores, so a third belongs to each: 9 products give 3 and
  // 6 monitor alerts give 2. Tables that seeding leaves empty give 0 in both directions. Valid
  // only while no test has added rows to the demo stores.
  void expect_demo_rows(const std::vector<std::string>& ids, bool present) {
    for (const auto& id : ids) {
      EXPECT_EQ(count("store", id), present ? 1 : 0);
      for (const auto& table : kStoreTables) {
        EXPECT_EQ(count(table, id), present ? kSeededRows.at(table) / 3 : 0) << table;
      }
    }
  }
};

TEST_F(DemoTest, SeedingFillsEveryTableAndRecordsIt) {
  EXPECT_EQ(ok("is_demo_seeded"), false);
  EXPECT_EQ(ok("seed_demo_data").dump(), kSummary);
  EXPECT_EQ(ok("is_demo_seeded"), true);

  // The data folder starts empty, so the unfiltered counts are those of the demo rows alone.
  for (const auto& [table, rows] : kSeededRows) EXPECT_EQ(count(table), rows) << table;

  auto ids = demo_store_ids();
  // The ids are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(ids.size(), 3u);
  // Reading the ids and dumping them again must give the stored text, which pins the entry to a
  // compact JSON array.
  EXPECT_EQ(config("demo_store_ids"), Json(ids).dump());
  EXPECT_EQ(config("demo_seeded"), "1");
  expect_demo_rows(ids, true);

  struct Expected {
    const char* country;
    const char* currency;
    const char* marketplace;
  };
  // The recorded ids follow this order, and the sort order 0, 1, 2 follows it as well. Other tests
  // rely on index 1 being the German store.
  const Expected stores[] = {{"US", "USD", "ATVPDKIKX0DER"},
                             {"DE", "EUR", "A1PA6795UKMFR9"},
                             {"JP", "JPY", "A1VC38T7YXB528"}};
  const std::string seller = config("demo_seller_id").value_or("");
  for (size_t i = 0; i < 3; ++i) {
    Json s = store(ids[i]);
    EXPECT_EQ(s["sellerId"], seller);
    EXPECT_EQ(s["sellerName"], "【演示】示范卖家");
    EXPECT_EQ(s["countryCode"], stores[i].country);
    EXPECT_EQ(s["currency"], stores[i].currency);
    EXPECT_EQ(s["marketplaceId"], stores[i].marketplace);
    EXPECT_EQ(s["status"], "active");
    EXPECT_EQ(s["sortOrder"], static_cast<int64_t>(i));
    EXPECT_TRUE(s["groupId"].is_null());
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(s["displayName"].get<std::string>().rfind("【演示】", 0), 0u);
  }
  EXPECT_EQ(store(ids[1])["displayName"], "【演示】厨房品牌站 · 德国");
}

TEST_F(DemoTest, SeededRowsCarryTheDemoValues) {
  ok("seed_demo_data");
  auto ids = demo_store_ids();
  ASSERT_EQ(ids.size(), 3u);
  const std::string& de = ids[1];

  struct Tax {
    std::string store;
    const char* country;
    const char* type;
    double rate;
    bool facilitated;
  };
  // Each store has one tax row for its own country. The rates and the tax type differ, only the US
  // row is not facilitated, and the gross sales are the same in all three.
  for (const auto& t : {Tax{ids[0], "US", "sales_tax", 0.0725, false},
                        Tax{ids[1], "DE", "VAT", 0.19, true}, Tax{ids[2], "JP", "CT", 0.1, true}}) {
    Json rows = ok("list_tax", {{"storeId", t.store}});
    ASSERT_EQ(rows.size(), 1u) << t.country;
    EXPECT_EQ(rows[0]["countryCode"], t.country);
    EXPECT_EQ(rows[0]["taxType"], t.type);
    EXPECT_DOUBLE_EQ(rows[0]["taxRate"].get<double>(), t.rate);
    EXPECT_EQ(rows[0]["facilitated"], t.facilitated) << t.country;
    EXPECT_DOUBLE_EQ(rows[0]["grossSales"].get<double>(), 24800.0);
  }

  std::map<std::string, Json> terms;
  for (const auto& t : ok("list_ad_search_terms", {{"storeId", de}})) {
    // Keyed by the term, so the order of the list does not matter.
    terms[t["searchTerm"].get<std::string>()] = t;
  }
  ASSERT_EQ(terms.size(), 3u);
  // A term can have no ACOS; the field is then null and not 0.
  EXPECT_TRUE(terms["cheap plastic cup"]["acos"].is_null());
  EXPECT_DOUBLE_EQ(terms["insulated water bottle"]["acos"].get<double>(), 0.13125);

  // The ASIN is looked up within a store, and the SKU carries the store's country as a prefix, as
  // the order id further down does.
  Json product = ok("get_product", {{"storeId", de}, {"asin", "B0DEMO0003"}});
  EXPECT_EQ(product["sku"], "DE-1003");
  EXPECT_EQ(product["currency"], "EUR");
  EXPECT_EQ(product["listingHealth"], "suppressed");
  EXPECT_DOUBLE_EQ(product["unitProfit"].get<double>(), -0.8);

  Json reviews = ok("list_reviews", {{"storeId", de}});
  ASSERT_EQ(reviews.size(), 1u);
  // Demo names are stored masked as well: one letter and nine stars stand for a name of ten
  // characters.
  EXPECT_EQ(reviews[0]["reviewer"], "D*********");
  EXPECT_EQ(reviews[0]["sku"], "DE-1003");
  EXPECT_EQ(reviews[0]["status"], "new");

  Json messages = ok("list_buyer_messages", {{"storeId", de}});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["orderId"], "DE-2026-0001");
  const std::string buyer = messages[0]["buyer"].get<std::string>();
  // Masking leaves the "@" and the domain in place, so the domain can be compared while the part
  // before it must no longer show "demo".
  EXPECT_EQ(buyer.substr(buyer.find('@')), "@example.com");
  EXPECT_EQ(buyer.find("demo"), std::string::npos) << buyer;

  Json claims = ok("list_claims", {{"storeId", de}});
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_DOUBLE_EQ(claims[0]["claimAmount"].get<double>(), 78.0);
  EXPECT_EQ(claims[0]["sku"], "DE-1001");

  Json costs = ok("list_product_costs", {{"storeId", de}});
  ASSERT_EQ(costs.size(), 3u);
  for (const auto& c : costs) {
    // The source marks the row as demo data; the user's own cost row in add_real_store has
    // "manual".
    EXPECT_EQ(c["source"], "demo");
    EXPECT_EQ(c["supplier"], "演示供应商");
    EXPECT_EQ(c["currency"], "EUR");
  }
}

TEST_F(DemoTest, SecondSeedingWritesNothingAndAnswersTheRecordedCount) {
  ok("seed_demo_data");
  auto before = all_counts();
  auto ids = demo_store_ids();

  // The answer is the same as the first time, although nothing is written.
  EXPECT_EQ(ok("seed_demo_data").dump(), kSummary);
  EXPECT_EQ(all_counts(), before);
  EXPECT_EQ(demo_store_ids(), ids);

  // The answer follows the recorded ids, not the rows.
  ok("set_config", {{"key", "demo_store_ids"}, {"value", R"(["a","b"])"}});
  // "a" and "b" are no stores, yet they count: two ids give 2 x 3 = 6 products, 2 reviews and 2
  // messages.
  EXPECT_EQ(ok("seed_demo_data").dump(), R"({"stores":2,"products":6,"reviews":2,"messages":2})");
  ok("delete_config", {{"key", "demo_store_ids"}});
  // Without the entry the list counts as empty. The flag is still "1", so the zeros do not start a
  // new seeding.
  EXPECT_EQ(ok("seed_demo_data").dump(), R"({"stores":0,"products":0,"reviews":0,"messages":0})");
  EXPECT_EQ(all_counts(), before);
}

TEST_F(DemoTest, SeededOnlyWhenTheFlagIsExactlyOne) {
  // The value is compared as it stands: "1 " with a trailing space and "true" both count as not
  // seeded.
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"0", false}, {"", false}, {"1 ", false}, {"true", false}};
  for (const auto& [value, seeded] : cases) {
    ok("set_config", {{"key", "demo_seeded"}, {"value", value}});
    EXPECT_EQ(ok("is_demo_seeded"), seeded) << '"' << value << '"';
  }
}

TEST_F(DemoTest, MalformedStoreIdsAreJsonErrorsAndChangeNothing) {
  ok("seed_demo_data");
  auto before = all_counts();
  // Only the first value is not JSON at all. The others parse but are not an array of strings, and
  // they must give the same error code.
  for (const char* bad : {"not json", R"({"a":1})", "[1]", R"("x")"}) {
    ok("set_config", {{"key", "demo_store_ids"}, {"value", bad}});
    // Seeding fails here too, because with the flag set it reads the recorded ids to work out its
    // answer.
    for (const char* command : {"seed_demo_data", "clear_demo_data"}) {
      Json e = err(command);
      EXPECT_EQ(e["code"], "JSON_ERROR") << command << " " << bad;
      // Only the fixed start of the message is compared; the rest depends on the value.
      EXPECT_EQ(e["message"].get<std::string>().rfind("JSON 解析错误: ", 0), 0u) << e.dump();
    }
    EXPECT_EQ(all_counts(), before) << bad;
    // A failed clearing must leave the flag set, so that the demo data still counts as present.
    EXPECT_EQ(config("demo_seeded"), "1");
  }
}

TEST_F(DemoTest, ClearingRemovesDemoRowsAndWhatTheUserAddedToThem) {
  ok("seed_demo_data");
  auto ids = demo_store_ids();
  const std::string seller = config("demo_seller_id").value_or("");

  // Rows the user adds to a demo store go with it.
  Json alerts = ok("list_alerts", {{"storeId", ids[0]}, {"status", nullptr}});
  // The next line uses the first alert, so an empty list has to stop the test.
  ASSERT_FALSE(alerts.empty());
  // The case, the draft and the candidate fill the three tables that seeding leaves empty, so the
  // check after clearing covers rows in every table.
  ok("open_alert_case", {{"alertId", alerts[0]["id"]}});
  ok("save_listing_draft",
     {{"input", {{"storeId", ids[0]}, {"productName", "保温杯"}, {"targetLocale", "en-US"}}}});
  add_candidate(ids[2]);

  EXPECT_TRUE(ok("clear_demo_data").is_null());

  // No other store exists in this test, so every table must be empty, the seller table included.
  for (const auto& [table, _] : kSeededRows) EXPECT_EQ(count(table), 0) << table;
  // Clearing resets the entries to "0", "[]" and an empty string and does not delete them.
  EXPECT_EQ(config("demo_seeded"), "0");
  EXPECT_EQ(config("demo_store_ids"), "[]");
  EXPECT_EQ(config("demo_seller_id"), "");
  EXPECT_EQ(ok("is_demo_seeded"), false);
  EXPECT_TRUE(ok("list_stores", {{"groupId", nullptr}}).empty());

  // A second clearing is a no-op; seeding again makes new ids.
  EXPECT_TRUE(ok("clear_demo_data").is_null());
  // The flag is "0" and not missing at this point, and seeding must treat both as not seeded.
  EXPECT_EQ(ok("seed_demo_data").dump(), kSummary);
  for (const auto& [table, rows] : kSeededRows) EXPECT_EQ(count(table), rows) << table;
  for (const auto& id : demo_store_ids()) {
    EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end());
  }
  EXPECT_NE(config("demo_seller_id"), seller);
}

TEST_F(DemoTest, ClearingWhenNothingIsSeededChangesNothing) {
  // The user's store is there before the call, so a clearing that ran without a recorded seeding
  // would show in the counts.
  auto real = add_real_store();
  auto before = all_counts();
  EXPECT_TRUE(ok("clear_demo_data").is_null());
  EXPECT_EQ(all_counts(), before);
  expect_real_store_intact(real);
  // Not even the settings entries are written.
  EXPECT_EQ(config("demo_seeded"), std::nullopt);
  EXPECT_EQ(config("demo_store_ids"), std::nullopt);
}

// A store of the user's own survives clearing however the settings entries
// were edited by hand; clearing only ever deletes stores of a seller that
// carries the demo marker.
struct EditCase {
  // Used as the suffix of the test's name and in failure messages.
  const char* name;
  bool name_real_store;       // add the real store's id to "demo_store_ids"
  bool keep_demo_ids;         // keep the demo store ids in "demo_store_ids"
  bool point_at_real_seller;  // "demo_seller_id" names the real store's seller
  // The expected outcome, not an edit: whether the demo stores are gone afterwards. It can be
  // false although clearing succeeds.
  bool demo_removed;
  const char* error_code;  // nullptr: clearing succeeds
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// The leading `::` is needed: inside velstrand::testing a plain `testing` would mean that
// namespace and not the one of googletest.
class DemoEditedSettingsTest : public DemoTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(DemoEditedSettingsTest, RealStoreSurvivesClearing) {
  const EditCase& c = GetParam();
  ok("seed_demo_data");
  auto demo_ids = demo_store_ids();
  auto real = add_real_store();
  // Read before clearing, to compare with afterwards.
  const std::string real_seller = store(real)["sellerId"].get<std::string>();

  std::vector<std::string> recorded;
  if (c.keep_demo_ids) recorded = demo_ids;
  if (c.name_real_store) recorded.push_back(real);
  // The entry is rewritten as a whole, so a case without `keep_demo_ids` drops the demo stores
  // from the record while their rows stay in the tables.
  ok("set_config", {{"key", "demo_store_ids"}, {"value", Json(recorded).dump()}});
  if (c.point_at_real_seller) {
    ok("set_config", {{"key", "demo_seller_id"}, {"value", real_seller}});
  }

  // On an error the flag must still be "1", and the demo rows checked below must all be there,
  // which shows that the failed clearing undid its own deletions.
  if (c.error_code) {
    Json e = err("clear_demo_data");
    EXPECT_EQ(e["code"], c.error_code);
    EXPECT_EQ(config("demo_seeded"), "1");
  } else {
    EXPECT_TRUE(ok("clear_demo_data").is_null());
    EXPECT_EQ(config("demo_seeded"), "0");
  }

  // Holds for success and failure alike: whatever the entries say, the user's store keeps every
  // row and its seller.
  expect_real_store_intact(real);
  EXPECT_EQ(store(real)["sellerId"], real_seller);
  // In the case RealSellerAndStore clearing succeeds and still removes nothing: the recorded
  // seller lacks the demo marker, so none of the listed stores is deleted, the demo ones included.
  expect_demo_rows(demo_ids, !c.demo_removed);
}

// googletest allows only letters, digits and underscores in the generated names, and each must be
// unique, so the case names are single words without spaces.
INSTANTIATE_TEST_SUITE_P(
    Edits, DemoEditedSettingsTest,
    ::testing::Values(EditCase{"AsSeeded", false, true, false, true, nullptr},
                      EditCase{"RealStoreAdded", true, true, false, true, nullptr},
                      // The demo stores still hang on the demo seller, so deleting it fails
                      // and the whole clearing rolls back.
                      EditCase{"OnlyRealStore", true, false, false, false, "DATABASE_ERROR"},
                      EditCase{"RealSellerAndStore", true, true, true, false, nullptr}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velstrand::testing
