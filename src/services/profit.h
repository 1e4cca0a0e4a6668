// Product costs (versioned by effective date, imported from CSV), the profit
// formula and its computation, and the dashboard reads over stores,
// settlements and sync jobs. Every operation takes the connection lock for
// its own statement; none opens a transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::profit {

struct ProductCost {
  std::string id;
  std::string storeId;
  std::string sku;
  double purchaseCost = 0;
  double headFreight = 0;
  double handlingFee = 0;
  std::optional<std::string> supplier;
  std::string currency;
  std::string effectiveFrom;
  std::string source;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const ProductCost& c);

struct CostImportResult {
  uint64_t imported = 0;
  uint64_t failed = 0;
  std::vector<std::string> errors;
};
void to_json(Json& j, const CostImportResult& r);

struct FormulaVersion {
  int64_t version = 0;
  std::string name;
  std::string definition;  // JSON text, passed on unparsed
  bool isActive = false;
};
void to_json(Json& j, const FormulaVersion& f);

// The parsed definition; its JSON keys stay snake_case.
struct FormulaDefinition {
  std::vector<std::string> deduct;
  std::vector<std::string> add_back;
};
// Json error when the text is not such an object.
Result<FormulaDefinition> parse_formula_definition(std::string_view text);

struct ProfitInput {
  double revenue = 0;
  std::map<std::string, double> components;
  static ProfitInput read(const Json& v);
};

struct ProfitBreakdown {
  double revenue = 0;
  double totalDeduct = 0;
  double totalAddBack = 0;
  double netProfit = 0;
  double profitMargin = 0;
  int64_t formulaVersion = 0;
};
void to_json(Json& j, const ProfitBreakdown& b);

struct DashboardSummary {
  int64_t storeCount = 0;
  int64_t marketplaceCount = 0;
  int64_t groupCount = 0;
  int64_t abnormalCount = 0;
  double gmv = 0;
  double netProfit = 0;
  double adSpend = 0;
  double avgAcos = 0;
  int64_t alertCount = 0;
  bool dataPending = false;
};
void to_json(Json& j, const DashboardSummary& s);

struct StoreOverviewRow {
  std::string storeId;
  std::string displayName;
  std::string countryCode;
  std::string marketplaceName;
  std::optional<std::string> groupName;
  std::string status;
  double settlementTotal = 0;
  double netProfit = 0;
  double acos = 0;
};
void to_json(Json& j, const StoreOverviewRow& r);

struct SyncFreshness {
  std::string jobType;
  std::string status;
  std::optional<std::string> lastRunAt;
  std::optional<std::string> windowStart;
  std::optional<std::string> windowEnd;
  std::optional<std::string> lastError;
  int64_t attempts = 0;
};
void to_json(Json& j, const SyncFreshness& f);

// The latest sync job of one type, as stored.
struct SyncJobState {
  std::string status;
  std::optional<std::string> lastRunAt;
  std::optional<std::string> windowStart;
  std::optional<std::string> windowEnd;
  std::optional<std::string> lastError;
  int64_t attempts = 0;
};

// ---- statements ----

// Upsert on (store, sku, effective date); an existing row keeps its id and
// creation time. Answers the number of rows changed.
Result<int64_t> upsert_product_cost_row(AppState& state, std::string_view id,
                                        std::string_view store_id, std::string_view sku,
                                        double purchase_cost, double head_freight,
                                        double handling_fee,
                                        const std::optional<std::string>& supplier,
                                        std::string_view currency, std::string_view effective_from,
                                        std::string_view source);
// By SKU, latest effective date first.
Result<std::vector<ProductCost>> query_product_costs(AppState& state, std::string_view store_id);
// The highest active version; Custom "无启用的利润口径" when none is active.
Result<FormulaVersion> query_active_formula(AppState& state);
// Sum of the named amounts (a missing name counts 0, a repeated one twice).
double sum_components(const std::map<std::string, double>& components,
                      const std::vector<std::string>& names);
// Calls `each` with the settlement total of every store id found in
// settlement, in store id order, without keeping them.
Result<void> for_each_settlement_total(AppState& state, const std::function<void(double)>& each);
Result<std::optional<SyncJobState>> query_latest_sync_job(AppState& state,
                                                          std::string_view job_type);

// ---- operations behind the profit, cost and dashboard commands ----

// Writes row by row; a failed row is reported and the import goes on.
Result<CostImportResult> import_product_costs(AppState& state, std::string_view store_id,
                                              std::string_view csv_text);
Result<std::vector<ProductCost>> list_product_costs(AppState& state, std::string_view store_id);
Result<ProfitBreakdown> compute_profit(AppState& state, const ProfitInput& input);
Result<DashboardSummary> dashboard_summary(AppState& state);
// The listed stores (as store::query_stores lists them, in its order) with
// their settlement totals, handed to `each` one by one.
Result<void> for_each_store_overview_row(AppState& state,
                                         const std::function<void(const StoreOverviewRow&)>& each);
Result<SyncFreshness> get_sync_freshness(AppState& state, std::string_view job_type);

}  // namespace velstrand::services::profit
