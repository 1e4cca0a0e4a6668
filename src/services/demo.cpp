/*
 * Fills the database with a fixed demo set, three stores under one demo seller with products,
 * costs, stock, ads, alerts, claims and tax rows, and removes it again. Constant tables supply the
 * values, and the row functions of the other services write them, so the checks made there apply
 * here too. Three settings entries link the two halves: the seller id, the store ids and a seeded
 * flag. Seeding writes them after the rows; clearing reads them to find what to delete and resets
 * them at the end.
 */
#include "services/demo.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/text.h"
#include "services/ads.h"
#include "services/alerts.h"
#include "services/claims.h"
#include "services/customer.h"
#include "services/inventory.h"
#include "services/product.h"
#include "services/profit.h"
#include "services/research.h"
#include "services/returns.h"
#include "services/settings.h"
#include "services/store.h"
#include "services/tax.h"

namespace velstrand::services::demo {

using settings::get_config_value;
using settings::set_config_value;

namespace {

// countryCode does more than label the store: it prefixes SKUs and order ids, serves as the
// keyword marketplace and picks the tax branch in seed_store_rows.
struct DemoStore {
  const char* displayName;
  const char* marketplaceId;
  const char* currency;
  const char* countryCode;
};

// Table order becomes sortOrder 0, 1, 2. The literal counts that seed_demo_data returns after a
// fresh run depend on the length of this table.
constexpr std::array<DemoStore, 3> kStores = {{
    {"【演示】Lumora 家居 · 美国", "ATVPDKIKX0DER", "USD", "US"},
    {"【演示】厨房品牌站 · 德国", "A1PA6795UKMFR9", "EUR", "DE"},
    {"【演示】户外优选 · 日本", "A1VC38T7YXB528", "JPY", "JP"},
}};

// One entry feeds three rows per store: the product row, the cost row through purchaseCost, and
// the stock row through the last four fields. inventory and available are therefore separate
// figures, 1200 and 420 for the first product.
struct DemoProduct {
  int skuNumber;
  const char* asin;
  const char* title;
  double price;
  int64_t inventory;
  int64_t unitsSold;
  int64_t bsr;
  double rating;
  // A fraction, not a percentage: 0.15 for product 1003 matches the 18 returns out of 120 units
  // sold in its return record.
  double returnRate;
  double acos;
  double unitProfit;
  bool buyBox;
  const char* listingHealth;
  double purchaseCost;
  int64_t available;
  int64_t inbound;
  double dailySales;
  int64_t leadTimeDays;
};

// The rows run from healthy to troubled: listingHealth goes from good to warning to suppressed,
// and the last one has no stock and loses 0.8 a unit. Stock is short of the lead time even in the
// first, where 420 units at 42.0 a day last 10 days against 30. kAlerts and seed_store_rows repeat
// some of these numbers and ASINs by hand.
constexpr std::array<DemoProduct, 3> kProducts = {{
    {1001, "B0DEMO0001", "不锈钢真空保温水杯 600ml", 25.99, 1200, 3200, 1450, 4.6, 0.03, 0.18, 6.2,
     true, "good", 6.5, 420, 300, 42.0, 30},
    {1002, "B0DEMO0002", "便携折叠户外炊具套装", 48.5, 180, 640, 8900, 4.2, 0.08, 0.42, 3.1, false,
     "warning", 18.0, 35, 0, 9.5, 45},
    {1003, "B0DEMO0003", "硅胶折叠保鲜盒三件套", 19.9, 0, 120, 22000, 3.7, 0.15, 0.65, -0.8, false,
     "suppressed", 7.2, 0, 200, 4.0, 40},
}};

struct DemoKeyword {
  const char* keyword;
  int64_t searchVolume;
  double competition;
  double relevance;
};

constexpr std::array<DemoKeyword, 3> kKeywords = {{
    {"insulated water bottle", 42000, 0.35, 0.95},
    {"stainless steel flask", 18000, 0.28, 0.88},
    {"camping cookware set", 9500, 0.55, 0.72},
}};

struct DemoSearchTerm {
  const char* searchTerm;
  int64_t impressions;
  int64_t clicks;
  double spend;
  double sales;
  int64_t orders;
};

// The rows cover three outcomes: spend of 42.0 on sales of 320.0 is about 13 percent, 62.0 on
// 118.0 is about 53, and the middle row has 70 clicks without a sale, so a ratio over sales meets
// a zero divisor there.
constexpr std::array<DemoSearchTerm, 3> kSearchTerms = {{
    {"insulated water bottle", 5200, 210, 42.0, 320.0, 13},
    {"cheap plastic cup", 1800, 70, 14.0, 0.0, 0},
    {"thermos flask premium", 3100, 120, 62.0, 118.0, 4},
}};

struct DemoAlert {
  const char* alertType;
  const char* severity;
  const char* asin;
  const char* title;
  const char* detail;
};

// Both ASINs belong to kProducts, and the suppressed alert matches the listingHealth of product
// 1003.
constexpr std::array<DemoAlert, 2> kAlerts = {{
    {"hijack", "high", "B0DEMO0002", "检测到跟卖", "有新卖家跟卖该 ASIN，Buy Box 存在丢失风险"},
    {"suppressed", "medium", "B0DEMO0003", "Listing 被压制", "搜索结果不可见，疑似图片/合规问题"},
}};

// Every table whose rows hang on a store, in the order they are cleared:
// alert cases go before the alerts they point at.
constexpr std::array<std::string_view, 14> kClearStatements = {
    "DELETE FROM product WHERE store_id = ?1",
    "DELETE FROM product_cost WHERE store_id = ?1",
    "DELETE FROM inventory_item WHERE store_id = ?1",
    "DELETE FROM keyword_research WHERE store_id = ?1",
    "DELETE FROM product_candidate WHERE store_id = ?1",
    "DELETE FROM review_alert WHERE store_id = ?1",
    "DELETE FROM buyer_message WHERE store_id = ?1",
    "DELETE FROM listing_draft WHERE store_id = ?1",
    "DELETE FROM ad_search_term WHERE store_id = ?1",
    "DELETE FROM alert_case WHERE store_id = ?1",
    "DELETE FROM monitor_alert WHERE store_id = ?1",
    "DELETE FROM return_record WHERE store_id = ?1",
    "DELETE FROM reimbursement_claim WHERE store_id = ?1",
    "DELETE FROM tax_record WHERE store_id = ?1",
};

// Number 1001 in the US store gives US-1001. Rows that name a SKU build it here, which makes
// costs, stock, reviews, returns and claims point at the same product.
std::string sku_of(const DemoStore& s, int number) {
  return std::string(s.countryCode) + "-" + std::to_string(number);
}

// The recorded store ids; an absent entry is the empty list.
Result<std::vector<std::string>> recorded_store_ids(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto value, get_config_value(state, kStoreIdsKey));
  std::vector<std::string> ids;
  if (!value) return ids;
  Json doc;
  try {
    doc = Json::parse(*value);
  } catch (const Json::exception& e) {
    return AppError::json(e.what());
  }
  // Valid JSON of another shape is refused as well. One bad entry fails the whole read, so
  // clear_demo_data never works from a partial list.
  if (!doc.is_array()) {
    return AppError::json("invalid type: " + record::describe_unexpected(doc) +
                          ", expected a sequence");
  }
  for (const auto& item : doc) {
    if (!item.is_string()) {
      return AppError::json("invalid type: " + record::describe_unexpected(item) +
                            ", expected a string");
    }
    ids.push_back(item.get<std::string>());
  }
  return ids;
}

// Only the exact text 1 counts; an absent entry and the 0 written by clear_demo_data both mean not
// seeded.
Result<bool> seeded(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto value, get_config_value(state, kSeededKey));
  return value && *value == "1";
}

// The three rows of a product are tied by store_id and sku, not by a shared key: each upsert gets
// a UUID of its own.
Result<void> seed_products(AppState& state, const std::string& store_id, const DemoStore& s) {
  for (const auto& p : kProducts) {
    const std::string sku = sku_of(s, p.skuNumber);

    product::ProductInput prod;
    prod.storeId = store_id;
    prod.asin = p.asin;
    prod.sku = sku;
    prod.title = p.title;
    prod.price = p.price;
    prod.currency = s.currency;
    prod.inventory = p.inventory;
    prod.unitsSold = p.unitsSold;
    prod.bsr = p.bsr;
    prod.rating = p.rating;
    prod.returnRate = p.returnRate;
    prod.acos = p.acos;
    prod.unitProfit = p.unitProfit;
    prod.buyBox = p.buyBox;
    prod.listingHealth = p.listingHealth;
    VL_TRY(product::upsert_product_row(state, text::new_uuid(), prod));

    VL_TRY(profit::upsert_product_cost_row(state, text::new_uuid(), store_id, sku, p.purchaseCost,
                                           1.2, 0.5, std::string("演示供应商"), s.currency,
                                           "2026-01-01", "demo"));

    inventory::InventoryItemInput item;
    item.storeId = store_id;
    item.sku = sku;
    item.asin = p.asin;
    item.available = p.available;
    item.inbound = p.inbound;
    item.reserved = 0;
    item.dailySales = p.dailySales;
    item.leadTimeDays = p.leadTimeDays;
    item.safetyStockDays = 14;
    VL_TRY(inventory::upsert_inventory_item_row(state, text::new_uuid(), item));
  }
  return Ok();
}

// Holds no connection lock, since the customer and claims functions it calls take it for each
// statement. The first failing step ends the function and passes its error up.
Result<void> seed_store_rows(AppState& state, const std::string& store_id, const DemoStore& s) {
  VL_TRY(seed_products(state, store_id, s));

  for (const auto& k : kKeywords) {
    research::KeywordInput kw;
    kw.storeId = store_id;
    kw.keyword = k.keyword;
    kw.marketplace = s.countryCode;
    kw.searchVolume = k.searchVolume;
    kw.competition = k.competition;
    kw.relevance = k.relevance;
    kw.cpc = 0.75;
    kw.source = "demo";
    VL_TRY(research::upsert_keyword_row(state, text::new_uuid(), kw));
  }

  // Goes through the normal insert, so the rating must lie in 1 to 5 and the reviewer is masked:
  // Demo Buyer is stored as D and nine stars.
  customer::ReviewAlertInput review;
  review.storeId = store_id;
  review.asin = "B0DEMO0003";
  review.sku = sku_of(s, 1003);
  review.rating = 2;
  review.title = "盖子漏水";
  review.body = "用了两周盖子开始漏水，密封圈不行";
  review.reviewer = "Demo Buyer";
  review.reviewDate = "2026-06-15";
  VL_TRY(customer::insert_review_alert_row(state, review));

  // id stays unset, so the upsert makes a new one and adds a row. The ten characters before the @
  // in buyer are stored as d and nine stars.
  customer::BuyerMessageInput message;
  message.storeId = store_id;
  message.orderId = std::string(s.countryCode) + "-2026-0001";
  message.buyer = "demo.buyer@example.com";
  message.subject = "包裹还没到";
  message.body = "下单一周了物流还没更新，请帮忙查一下";
  message.receivedAt = "2026-06-20";
  VL_TRY(customer::upsert_buyer_message_row(state, message));

  for (const auto& t : kSearchTerms) {
    ads::AdSearchTermInput term;
    term.storeId = store_id;
    term.campaign = "演示广告活动";
    term.adGroup = "核心词组";
    term.searchTerm = t.searchTerm;
    term.impressions = t.impressions;
    term.clicks = t.clicks;
    term.spend = t.spend;
    term.sales = t.sales;
    term.orders = t.orders;
    term.reportDate = "2026-06";
    VL_TRY(ads::upsert_ad_search_term_row(state, text::new_uuid(), term));
  }

  for (const auto& a : kAlerts) {
    alerts::MonitorAlertInput alert;
    alert.storeId = store_id;
    alert.alertType = a.alertType;
    alert.severity = a.severity;
    alert.asin = a.asin;
    alert.title = a.title;
    alert.detail = a.detail;
    VL_TRY(alerts::insert_monitor_alert_row(state, text::new_uuid(), alert));
  }

  // The figures agree with product 1003: 4 sellable and 14 unsellable make 18, and 18 at the price
  // of 19.9 is 358.2. A change to that product in kProducts has to be carried over here.
  returns::ReturnRecordInput ret;
  ret.storeId = store_id;
  ret.sku = sku_of(s, 1003);
  ret.asin = "B0DEMO0003";
  ret.reason = "defective";
  ret.quantity = 18;
  ret.refundAmount = 358.2;
  ret.sellable = 4;
  ret.unsellable = 14;
  ret.unitsSold = 120;
  ret.reportDate = "2026-06";
  VL_TRY(returns::upsert_return_record_row(state, text::new_uuid(), ret));

  // unitCost repeats the purchase cost of product 1001, and the insert fixes the amount at 12 x
  // 6.5 = 78. The event day is a literal, so the claim window runs from that day no matter when
  // seeding happens.
  claims::ReimbursementClaimInput claim;
  claim.storeId = store_id;
  claim.claimType = "lost_warehouse";
  claim.sku = sku_of(s, 1001);
  claim.asin = "B0DEMO0001";
  claim.quantity = 12;
  claim.unitCost = 6.5;
  claim.eventDate = "2026-06-05";
  claim.evidence = "入库数量与可售差异 12 件";
  VL_TRY(claims::insert_claim_row(state, claim));

  // As a string_view the code is compared by its text below; == on the plain char pointers would
  // compare addresses.
  const std::string_view cc = s.countryCode;
  tax::TaxRecordInput tax_row;
  tax_row.storeId = store_id;
  tax_row.countryCode = s.countryCode;
  tax_row.currency = s.currency;
  tax_row.grossSales = 24800.0;
  tax_row.period = "2026-Q2";
  tax_row.dueDate = "2026-07-31";
  if (cc == "DE") {
    tax_row.taxType = "VAT";
    tax_row.taxRate = 0.19;
  } else if (cc == "JP") {
    tax_row.taxType = "CT";
    tax_row.taxRate = 0.1;
  } else {
    // Taken by every country other than DE and JP, which with the present kStores means US alone.
    tax_row.taxType = "sales_tax";
    tax_row.taxRate = 0.0725;
  }
  // Set apart from the branches above: true for DE and JP, false for US. A further country without
  // its own branch would get sales_tax together with true.
  tax_row.facilitated = cc != "US";
  VL_TRY(tax::upsert_tax_record_row(state, text::new_uuid(), tax_row));
  return Ok();
}

}  // namespace

void to_json(Json& j, const DemoSummary& s) {
  j = Json{{"stores", s.stores},
           {"products", s.products},
           {"reviews", s.reviews},
           {"messages", s.messages}};
}

Result<bool> is_demo_seeded(AppState& state) { return seeded(state); }

// A second call inserts nothing while the flag is set and only reports the recorded set.
Result<DemoSummary> seed_demo_data(AppState& state) {
  VL_ASSIGN_OR_RETURN(bool already, seeded(state));
  if (already) {
    VL_ASSIGN_OR_RETURN(auto ids, recorded_store_ids(state));
    // The summary comes from the recorded ids, not from counting rows: three ids give 3, 9, 3 and
    // 3, the same as a fresh run. The factor 3 stands for the products per store.
    const uint64_t n = ids.size();
    return DemoSummary{n, 3 * n, n, n};
  }

  const std::string seller_id = text::new_uuid();
  // The marker is how clear_demo_data later tells this seller from a real one; without it,
  // clearing would leave all the rows in place.
  VL_TRY(store::insert_seller_account_row(state, seller_id, "【演示】示范卖家", "NA", std::nullopt,
                                          kDemoSellerMarker));

  Json store_ids = Json::array();
  int64_t sort_order = 0;
  for (const auto& s : kStores) {
    const std::string store_id = text::new_uuid();
    store::StoreInput input;
    input.sellerId = seller_id;
    input.marketplaceId = s.marketplaceId;
    input.displayName = s.displayName;
    input.currency = s.currency;
    input.status = "active";
    input.sortOrder = sort_order++;
    VL_TRY(store::insert_store_row(state, store_id, input));
    VL_TRY(seed_store_rows(state, store_id, s));
    store_ids.push_back(store_id);
  }

  std::string ids_text;
  try {
    ids_text = store_ids.dump();
  } catch (const Json::exception& e) {
    return AppError::json(e.what());
  }
  // Both ids are stored before the flag, because the flag is what makes the other functions read
  // them. With the flag first, a failure in between would leave a seeded state without the ids
  // needed to clear it.
  VL_TRY(set_config_value(state, kSellerIdKey, seller_id));
  VL_TRY(set_config_value(state, kStoreIdsKey, ids_text));
  VL_TRY(set_config_value(state, kSeededKey, "1"));
  return DemoSummary{3, 9, 3, 3};
}

// Not being seeded counts as success, so a repeated call simply returns.
Result<void> clear_demo_data(AppState& state) {
  VL_ASSIGN_OR_RETURN(bool is_seeded, seeded(state));
  if (!is_seeded) return Ok();
  VL_ASSIGN_OR_RETURN(auto store_ids, recorded_store_ids(state));
  VL_ASSIGN_OR_RETURN(auto seller_value, get_config_value(state, kSellerIdKey));
  const std::string seller_id = seller_value.value_or("");

  {
    // The block ends the connection lock before the settings writes below, and the settings reads
    // stand above it for the same reason: they take the lock themselves.
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
    // Checks and deletes run in one transaction. An error leaves through VL_TRY before the
    // settings are reset, so the flag stays 1 and clearing can be tried again.
    VL_TRY(conn->transaction([&](database::Connection& c) -> Result<void> {
      auto one = [](const database::Row& r) { return r.int64(0); };
      // A recorded seller without the demo marker is a real one: touch nothing.
      VL_ASSIGN_OR_RETURN(
          auto demo_seller,
          c.query_optional("SELECT 1 FROM seller_account WHERE id = ?1 AND refresh_token_ref = ?2",
                           one, seller_id, kDemoSellerMarker));
      if (!demo_seller) return Ok();
      for (const auto& store_id : store_ids) {
        // Being in the recorded list is not enough: the store must still belong to the demo
        // seller, otherwise it is skipped with all its rows.
        VL_ASSIGN_OR_RETURN(auto owned,
                            c.query_optional("SELECT 1 FROM store WHERE id = ?1 AND seller_id = ?2",
                                             one, store_id, seller_id));
        if (!owned) continue;
        // Deletes by store alone, so rows a user added to a demo store go too. Dependents go
        // before their store, and the stores before the seller.
        for (auto sql : kClearStatements) VL_TRY(c.execute(sql, store_id));
        VL_TRY(c.execute("DELETE FROM store WHERE id = ?1", store_id));
      }
      VL_TRY(c.execute("DELETE FROM seller_account WHERE id = ?1", seller_id));
      return Ok();
    }));
  }

  // Also reached when the marker check found no demo seller: nothing was deleted then, but the
  // record of the demo set is dropped all the same.
  VL_TRY(set_config_value(state, kSeededKey, "0"));
  VL_TRY(set_config_value(state, kStoreIdsKey, "[]"));
  VL_TRY(set_config_value(state, kSellerIdKey, ""));
  return Ok();
}

}  // namespace velstrand::services::demo
