// Inventory positions (one row per store and SKU, overwritten by upserts)
// and the replenishment plans computed from them. Plans are never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::inventory {

struct InventoryItem {
  std::string id;
  std::string storeId;
  std::string sku;
  std::optional<std::string> asin;
  int64_t available = 0;
  int64_t inbound = 0;
  int64_t reserved = 0;
  double dailySales = 0;
  int64_t leadTimeDays = 0;
  int64_t safetyStockDays = 0;
  std::string updatedAt;
};
void to_json(Json& j, const InventoryItem& i);

struct InventoryItemInput {
  std::string storeId;
  std::string sku;
  std::optional<std::string> asin;
  int64_t available = 0;
  int64_t inbound = 0;
  int64_t reserved = 0;
  double dailySales = 0;
  std::optional<int64_t> leadTimeDays;     // 30 when absent
  std::optional<int64_t> safetyStockDays;  // 14 when absent
  static InventoryItemInput read(const Json& v);
};

struct ReplenishmentPlan {
  InventoryItem item;
  std::optional<double> daysOfCover;  // null when daily sales are not positive
  int64_t reorderPoint = 0;
  int64_t suggestedQty = 0;
  std::string stockoutRisk;  // "high", "medium" or "low"
};
// One flat object: the item's members followed by the plan's.
void to_json(Json& j, const ReplenishmentPlan& p);

// ---- statements ----

// Upsert on (store, sku): an existing row keeps its id; every figure, the
// asin and the two planning parameters are replaced. Answers rows changed.
Result<int64_t> upsert_inventory_item_row(AppState& state, std::string_view id,
                                          const InventoryItemInput& input);
// Ascending SKU; all stores when no store id is given.
Result<std::vector<InventoryItem>> query_inventory_items(
    AppState& state, const std::optional<std::string>& store_id);

// ---- replenishment ----

// The plan of one row; pure arithmetic, defined for every input value.
ReplenishmentPlan plan_for(InventoryItem item);

// ---- operations behind the inventory commands ----

Result<std::vector<ReplenishmentPlan>> replenishment_plans(
    AppState& state, const std::optional<std::string>& store_id);
// Answers the id made for the call; an existing row keeps its own.
Result<std::string> upsert_inventory(AppState& state, const InventoryItemInput& input);

}  // namespace velstrand::services::inventory
