/*
 * Stores stock figures per store and SKU and derives replenishment figures from them on demand.
 * Input read from JSON passes through upsert_inventory, which rejects blank keys, into a single
 * upsert statement. In the other direction a filtered query maps rows to items, and plan_for turns
 * each item into a plan that is serialised as one flat object. Nothing here limits the range of
 * the figures, so the arithmetic helpers have to give a defined result for extreme values too.
 */
#include "services/inventory.h"

#include <cmath>
#include <limits>

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::inventory {

using database::Row;
using record::RecordReader;

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Two's-complement wrap-around without signed overflow: the arithmetic runs
// on unsigned values, and the conversion back is modular in C++20.
int64_t wrapping_add(int64_t a, int64_t b) {
  // kMax + 1 gives kMin here, where plain signed addition would be undefined behaviour.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapping_sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Converting a double outside the int64 range is undefined behaviour, so
// the range is checked first: NaN gives 0, the ends saturate.
int64_t saturating_to_int64(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kTwoTo63 = 9223372036854775808.0;  // exactly 2^63
  // kMax has no exact double and would round up to 2^63, hence >= here. -2^63 is exactly kMin and
  // converts without loss, hence the strict < for the lower end.
  if (v >= kTwoTo63) return kMax;
  if (v < -kTwoTo63) return kMin;
  return static_cast<int64_t>(v);
}

// Positional: column n of the SELECT in query_inventory_items fills the n-th member of
// InventoryItem, so the column list, these indexes and the member order must change together.
InventoryItem item_from(const Row& r) {
  return InventoryItem{r.text(0),  r.text(1), r.text(2),  r.opt_text(3), r.int64(4), r.int64(5),
                       r.int64(6), r.real(7), r.int64(8), r.int64(9),    r.text(10)};
}

// Adds to an object that already exists, which lets a plan append its own keys after the item's.
void write_item(Json& j, const InventoryItem& i) {
  j["id"] = i.id;
  j["storeId"] = i.storeId;
  j["sku"] = i.sku;
  j["asin"] = i.asin;
  j["available"] = i.available;
  j["inbound"] = i.inbound;
  j["reserved"] = i.reserved;
  j["dailySales"] = i.dailySales;
  j["leadTimeDays"] = i.leadTimeDays;
  j["safetyStockDays"] = i.safetyStockDays;
  j["updatedAt"] = i.updatedAt;
}

}  // namespace

void to_json(Json& j, const InventoryItem& i) {
  j = Json::object();
  write_item(j, i);
}

void to_json(Json& j, const ReplenishmentPlan& p) {
  j = Json::object();
  write_item(j, p.item);
  j["daysOfCover"] = p.daysOfCover;
  j["reorderPoint"] = p.reorderPoint;
  j["suggestedQty"] = p.suggestedQty;
  j["stockoutRisk"] = p.stockoutRisk;
}

InventoryItemInput InventoryItemInput::read(const Json& v) {
  RecordReader r(v, "InventoryItemInput",
                 {"storeId", "sku", "asin", "available", "inbound", "reserved", "dailySales",
                  "leadTimeDays", "safetyStockDays"});
  InventoryItemInput in;
  in.storeId = r.text("storeId");
  in.sku = r.text("sku");
  in.asin = r.opt_text("asin");
  in.available = r.integer_or_zero("available");
  in.inbound = r.integer_or_zero("inbound");
  in.reserved = r.integer_or_zero("reserved");
  in.dailySales = r.number_or_zero("dailySales");
  // Stays empty when absent so that the upsert can put in its default; an explicit 0 is kept as 0.
  in.leadTimeDays = r.opt_integer("leadTimeDays");
  in.safetyStockDays = r.opt_integer("safetyStockDays");
  return in;
}

// ---- statements ----

Result<int64_t> upsert_inventory_item_row(AppState& state, std::string_view id,
                                          const InventoryItemInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The conflict target needs a unique index on exactly (store_id, sku). The two defaults are
  // bound like given values, so an update that omits the planning parameters sets the stored ones
  // back to 30 and 14.
  return conn->execute(
      "INSERT INTO inventory_item (id, store_id, sku, asin, available, inbound, reserved, "
      "daily_sales, lead_time_days, safety_stock_days, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, datetime('now','localtime')) "
      "ON CONFLICT(store_id, sku) DO UPDATE SET asin = excluded.asin, "
      "available = excluded.available, inbound = excluded.inbound, "
      "reserved = excluded.reserved, daily_sales = excluded.daily_sales, "
      "lead_time_days = excluded.lead_time_days, "
      "safety_stock_days = excluded.safety_stock_days, "
      "updated_at = datetime('now','localtime')",
      id, in.storeId, in.sku, in.asin, in.available, in.inbound, in.reserved, in.dailySales,
      in.leadTimeDays.value_or(30), in.safetyStockDays.value_or(14));
}

Result<std::vector<InventoryItem>> query_inventory_items(
    AppState& state, const std::optional<std::string>& store_id) {
  static constexpr const char* kSelect =
      "SELECT id, store_id, sku, asin, available, inbound, reserved, daily_sales, "
      "lead_time_days, safety_stock_days, updated_at FROM inventory_item";
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kSelect, "sku", item_from, store_id);
}

// ---- replenishment ----

ReplenishmentPlan plan_for(InventoryItem item) {
  // With 100 available, 20 inbound, daily sales of 5, lead time 30 and safety stock 14: 20 days of
  // cover, risk "high" since 20 <= 30, reorder point 44 * 5 = 220 and suggested quantity 220 - 20
  // - 100 = 100. Reserved stock plays no part.
  ReplenishmentPlan p;
  const double d = item.dailySales;
  const double cover = static_cast<double>(wrapping_add(item.leadTimeDays, item.safetyStockDays));
  // Zero, negative and NaN sales all fail this test, so nothing is divided by zero and daysOfCover
  // stays empty.
  if (d > 0) {
    const double days = static_cast<double>(item.available) / d;
    p.daysOfCover = days;
    p.stockoutRisk = days <= static_cast<double>(item.leadTimeDays) ? "high"
                     : days <= cover                                ? "medium"
                                                                    : "low";
  } else {
    p.stockoutRisk = "low";
  }
  // Rounded up so that part of a unit counts as a whole one: 44 days at 1.3 a day is 57.2 and
  // gives 58.
  p.reorderPoint = saturating_to_int64(std::ceil(cover * d));
  const int64_t need = wrapping_sub(wrapping_sub(p.reorderPoint, item.inbound), item.available);
  p.suggestedQty = need > 0 ? need : 0;
  // Moved last, because the lines above still read from item.
  p.item = std::move(item);
  return p;
}

// ---- operations ----

Result<std::vector<ReplenishmentPlan>> replenishment_plans(
    AppState& state, const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto items, query_inventory_items(state, store_id));
  std::vector<ReplenishmentPlan> plans;
  plans.reserve(items.size());
  for (auto& item : items) plans.push_back(plan_for(std::move(item)));
  return plans;
}

Result<std::string> upsert_inventory(AppState& state, const InventoryItemInput& input) {
  // The row function writes whatever keys it is given, so blank ones are stopped here, before the
  // connection lock is taken.
  if (text::is_blank(input.storeId) || text::is_blank(input.sku)) {
    return AppError::invalid_input("store_id / sku 不能为空");
  }
  std::string id = text::new_uuid();
  VL_TRY(upsert_inventory_item_row(state, id, input));
  return id;
}

}  // namespace velstrand::services::inventory
