/*
 * Computes profit from a formula kept in the database, stores product costs and answers dashboard
 * figures. compute_profit loads the active formula, parses its JSON definition and sums the input
 * components it names, so the stored formula decides which components count. Cost import goes from
 * CSV text to upsert_product_cost_row one row at a time, and a bad row is counted without stopping
 * the rest. The dashboard counts and the store overview share the filter in kListedStores. The
 * statement functions take the connection lock themselves, so a caller lets go of it first.
 */
#include "services/profit.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/record.h"
#include "core/text.h"
#include "services/cost_csv.h"
#include "services/store.h"

namespace velstrand::services::profit {

using database::Row;
using record::RecordReader;

namespace {

Result<void> check_store_id(std::string_view store_id) {
  if (text::is_blank(store_id)) return AppError::invalid_input("店铺不能为空");
  return Ok();
}

// A list of texts under `key`, absent giving an empty list.
Result<std::vector<std::string>> text_list_member(const Json& object, const char* key) {
  std::vector<std::string> out;
  auto it = object.find(key);
  // A missing key gives an empty list, but a key that holds null or another non-array is an error,
  // as is the first item that is not a string.
  if (it == object.end()) return out;
  auto invalid = [&](const Json& v, const char* expected) {
    return AppError::json("invalid type: " + record::describe_unexpected(v) + ", expected " +
                          expected + " (member \"" + key + "\")");
  };
  if (!it->is_array()) return invalid(*it, "a sequence");
  for (const auto& item : *it) {
    if (!item.is_string()) return invalid(item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

// ---- JSON forms ----

void to_json(Json& j, const ProductCost& c) {
  // The JSON library finds these overloads by argument-dependent lookup, so they have to stay in
  // the namespace of their types and out of the unnamed one.
  j = Json::object();
  j["id"] = c.id;
  j["storeId"] = c.storeId;
  j["sku"] = c.sku;
  j["purchaseCost"] = c.purchaseCost;
  j["headFreight"] = c.headFreight;
  j["handlingFee"] = c.handlingFee;
  j["supplier"] = c.supplier;
  j["currency"] = c.currency;
  j["effectiveFrom"] = c.effectiveFrom;
  j["source"] = c.source;
  j["createdAt"] = c.createdAt;
  j["updatedAt"] = c.updatedAt;
}

void to_json(Json& j, const CostImportResult& r) {
  // The inner pairs start with a string, which makes the library build an object and not an array.
  j = Json{{"imported", r.imported}, {"failed", r.failed}, {"errors", r.errors}};
}

void to_json(Json& j, const FormulaVersion& f) {
  j = Json{{"version", f.version},
           {"name", f.name},
           {"definition", f.definition},
           {"isActive", f.isActive}};
}

void to_json(Json& j, const ProfitBreakdown& b) {
  j = Json{{"revenue", b.revenue},           {"totalDeduct", b.totalDeduct},
           {"totalAddBack", b.totalAddBack}, {"netProfit", b.netProfit},
           {"profitMargin", b.profitMargin}, {"formulaVersion", b.formulaVersion}};
}

void to_json(Json& j, const DashboardSummary& s) {
  j = Json::object();
  j["storeCount"] = s.storeCount;
  j["marketplaceCount"] = s.marketplaceCount;
  j["groupCount"] = s.groupCount;
  j["abnormalCount"] = s.abnormalCount;
  j["gmv"] = s.gmv;
  j["netProfit"] = s.netProfit;
  j["adSpend"] = s.adSpend;
  j["avgAcos"] = s.avgAcos;
  j["alertCount"] = s.alertCount;
  j["dataPending"] = s.dataPending;
}

void to_json(Json& j, const StoreOverviewRow& r) {
  j = Json::object();
  j["storeId"] = r.storeId;
  j["displayName"] = r.displayName;
  j["countryCode"] = r.countryCode;
  j["marketplaceName"] = r.marketplaceName;
  j["groupName"] = r.groupName;
  j["status"] = r.status;
  j["settlementTotal"] = r.settlementTotal;
  j["netProfit"] = r.netProfit;
  j["acos"] = r.acos;
}

void to_json(Json& j, const SyncFreshness& f) {
  j = Json::object();
  j["jobType"] = f.jobType;
  j["status"] = f.status;
  j["lastRunAt"] = f.lastRunAt;
  j["windowStart"] = f.windowStart;
  j["windowEnd"] = f.windowEnd;
  j["lastError"] = f.lastError;
  j["attempts"] = f.attempts;
}

Result<FormulaDefinition> parse_formula_definition(std::string_view text) {
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& e) {
    return AppError::json(e.what());
  }
  // find on an array or a number reports no match, so without this check such a definition would
  // pass as a formula that deducts nothing. An empty object is accepted and means just that.
  if (!doc.is_object()) {
    return AppError::json("invalid type: " + record::describe_unexpected(doc) +
                          ", expected struct FormulaDefinition");
  }
  FormulaDefinition def;
  VL_ASSIGN_OR_RETURN(def.deduct, text_list_member(doc, "deduct"));
  VL_ASSIGN_OR_RETURN(def.add_back, text_list_member(doc, "add_back"));
  return def;
}

ProfitInput ProfitInput::read(const Json& v) {
  RecordReader r(v, "ProfitInput", {"revenue", "components"});
  ProfitInput in;
  in.revenue = r.number("revenue");
  // Without components the map stays empty, and compute_profit then answers the revenue as the net
  // profit.
  if (const Json* components = r.raw("components")) {
    if (!components->is_object()) record::throw_invalid_type(*components, "a map");
    for (const auto& [name, amount] : components->items()) {
      in.components[name] = record::read_number(amount);
    }
  }
  return in;
}

// ---- statements ----

Result<int64_t> upsert_product_cost_row(AppState& state, std::string_view id,
                                        std::string_view store_id, std::string_view sku,
                                        double purchase_cost, double head_freight,
                                        double handling_fee,
                                        const std::optional<std::string>& supplier,
                                        std::string_view currency, std::string_view effective_from,
                                        std::string_view source) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // One row is kept per store, SKU and start date: a new effective_from adds a row, a repeated one
  // overwrites the amounts. The stored id is not updated, so the id passed in matters for a new
  // row alone.
  return conn->execute(
      "INSERT INTO product_cost (id, store_id, sku, purchase_cost, head_freight, handling_fee, "
      "supplier, currency, effective_from, source) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
      "ON CONFLICT(store_id, sku, effective_from) DO UPDATE SET "
      "purchase_cost = excluded.purchase_cost, head_freight = excluded.head_freight, "
      "handling_fee = excluded.handling_fee, supplier = excluded.supplier, "
      "currency = excluded.currency, source = excluded.source, "
      "updated_at = datetime('now','localtime')",
      id, store_id, sku, purchase_cost, head_freight, handling_fee, supplier, currency,
      effective_from, source);
}

Result<std::vector<ProductCost>> query_product_costs(AppState& state, std::string_view store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query(
      "SELECT id, store_id, sku, purchase_cost, head_freight, handling_fee, supplier, currency, "
      "effective_from, source, created_at, updated_at "
      "FROM product_cost WHERE store_id = ?1 ORDER BY sku, effective_from DESC",
      [](const Row& r) {
        return ProductCost{r.text(0),     r.text(1), r.text(2), r.real(3), r.real(4),  r.real(5),
                           r.opt_text(6), r.text(7), r.text(8), r.text(9), r.text(10), r.text(11)};
      },
      store_id);
}

Result<FormulaVersion> query_active_formula(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // If several versions are active, the highest one wins.
  VL_ASSIGN_OR_RETURN(
      auto found,
      conn->query_optional("SELECT version, name, definition, is_active "
                           "FROM formula_version WHERE is_active = 1 "
                           "ORDER BY version DESC LIMIT 1",
                           [](const Row& r) {
                             return FormulaVersion{r.int64(0), r.text(1), r.text(2), r.boolean(3)};
                           }));
  if (!found) return AppError::custom("无启用的利润口径");
  return std::move(*found);
}

double sum_components(const std::map<std::string, double>& components,
                      const std::vector<std::string>& names) {
  // The names drive the sum: a name without a component counts as 0, a component without a name is
  // ignored, and a name listed twice is added twice. Components fee 3, ads 2, tax 1 with names
  // fee, ads, gift give 5.
  double total = 0;
  for (const auto& name : names) {
    auto it = components.find(name);
    if (it != components.end()) total += it->second;
  }
  return total;
}

Result<void> for_each_settlement_total(AppState& state, const std::function<void(double)>& each) {
  // The callback runs while the lock is held, so it should not call functions that take it. GROUP
  // BY yields no row for an empty table, so the callback is then not called, which is how
  // dashboard_summary sees that there is no data. SQLite refuses INDEXED BY when the index is
  // missing, so its name is tied to the schema.
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The index fixes the order each total is summed in; the totals come in
  // store id order, as a map of them would list them.
  VL_ASSIGN_OR_RETURN(
      auto rows, conn->query("SELECT COALESCE(SUM(amount), 0) FROM settlement "
                             "INDEXED BY idx_settlement_store GROUP BY store_id ORDER BY store_id",
                             [&](const Row& r) {
                               each(r.real(0));
                               return '\0';
                             }));
  (void)rows;
  return Ok();
}

Result<std::optional<SyncJobState>> query_latest_sync_job(AppState& state,
                                                          std::string_view job_type) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Latest means the job last updated, not the one with the latest run time.
  return conn->query_optional(
      "SELECT status, last_run_at, window_start, window_end, last_error, attempts "
      "FROM sync_job WHERE job_type = ?1 ORDER BY updated_at DESC LIMIT 1",
      [](const Row& r) {
        return SyncJobState{r.text(0),     r.opt_text(1), r.opt_text(2),
                            r.opt_text(3), r.opt_text(4), r.int64(5)};
      },
      job_type);
}

// ---- operations ----

Result<CostImportResult> import_product_costs(AppState& state, std::string_view store_id,
                                              std::string_view csv_text) {
  VL_TRY(check_store_id(store_id));
  CostImportResult result;
  // Rows already written stay when a later one fails, and the answer is a success even if no row
  // was stored, so a caller has to look at failed and errors. imported and failed add up to the
  // number of records.
  for (const CostCsvRecord& rec : read_cost_csv(csv_text)) {
    const std::string n = std::to_string(rec.rowNumber);
    if (!rec.row) {
      ++result.failed;
      result.errors.push_back("第" + n + "行: 解析失败 " + rec.error);
      continue;
    }
    const CostCsvRow& row = *rec.row;
    // The reader has already trimmed every field.
    if (row.sku.empty() || row.currency.empty() || row.effectiveFrom.empty()) {
      ++result.failed;
      result.errors.push_back("第" + n + "行: sku/currency/effective_from 不能为空");
      continue;
    }
    // A missing amount is stored as 0. The new id is used if the row is inserted; a line that
    // repeats a SKU and date overwrites the earlier one and counts as imported too.
    auto written = upsert_product_cost_row(
        state, text::new_uuid(), store_id, row.sku, row.purchaseCost.value_or(0),
        row.headFreight.value_or(0), row.handlingFee.value_or(0), row.supplier, row.currency,
        row.effectiveFrom, "manual_csv");
    // Tested here instead of returned at once, so that a database error marks this row and the
    // loop goes on.
    if (written.ok()) {
      ++result.imported;
    } else {
      ++result.failed;
      result.errors.push_back("第" + n + "行: " + written.error().message());
    }
  }
  return result;
}

Result<std::vector<ProductCost>> list_product_costs(AppState& state, std::string_view store_id) {
  VL_TRY(check_store_id(store_id));
  return query_product_costs(state, store_id);
}

// Revenue 100, components cogs 30 and refund 5, and a definition that deducts cogs and adds back
// refund give 100 - 30 + 5 = 75 and a margin of 0.75. Deductions are subtracted, so they are
// expected as positive amounts; a negative one would raise the profit.
Result<ProfitBreakdown> compute_profit(AppState& state, const ProfitInput& input) {
  VL_ASSIGN_OR_RETURN(FormulaVersion formula, query_active_formula(state));
  VL_ASSIGN_OR_RETURN(FormulaDefinition def, parse_formula_definition(formula.definition));
  ProfitBreakdown b;
  b.revenue = input.revenue;
  b.totalDeduct = sum_components(input.components, def.deduct);
  b.totalAddBack = sum_components(input.components, def.add_back);
  b.netProfit = (input.revenue - b.totalDeduct) + b.totalAddBack;
  // Zero revenue gives a margin of 0 instead of a division by zero. The absolute value keeps
  // negative revenue dividing as usual: -60 over -50 is 1.2.
  b.profitMargin = std::fabs(input.revenue) > std::numeric_limits<double>::epsilon()
                       ? b.netProfit / input.revenue
                       : 0.0;
  b.formulaVersion = formula.version;
  return b;
}

namespace {

// The stores store::query_stores lists: not deleted, with their marketplace
// and seller (a deleted group still names the store, only its name is hidden).
constexpr std::string_view kListedStores =
    "FROM store s\n"
    "JOIN marketplace m ON m.marketplace_id = s.marketplace_id\n"
    "LEFT JOIN store_group g ON g.id = s.group_id AND g.deleted_at IS NULL\n"
    "JOIN seller_account sel ON sel.id = s.seller_id\n"
    "WHERE s.deleted_at IS NULL";

}  // namespace

Result<DashboardSummary> dashboard_summary(AppState& state) {
  DashboardSummary s;
  {
    // The inner block lets go of the lock before for_each_settlement_total takes it for its own
    // statement.
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
    // The comparison is 1 or 0 per store, so its sum counts the stores that are not active; over
    // no rows SUM is NULL, hence COALESCE. COUNT(DISTINCT) skips NULL, so stores without a group
    // add nothing to the group count.
    std::string sql =
        "SELECT COUNT(*), COUNT(DISTINCT s.marketplace_id), COUNT(DISTINCT s.group_id), "
        "COALESCE(SUM(s.status <> 'active'), 0) ";
    sql += kListedStores;
    VL_ASSIGN_OR_RETURN(auto counts, conn->query_row(sql, [](const Row& r) {
      return std::array<int64_t, 4>{r.int64(0), r.int64(1), r.int64(2), r.int64(3)};
    }));
    s.storeCount = counts[0];
    s.marketplaceCount = counts[1];
    s.groupCount = counts[2];
    s.abnormalCount = counts[3];
  }
  // Every store id of settlement counts, listed store or not.
  bool any = false;
  VL_TRY(for_each_settlement_total(state, [&](double total) {
    any = true;
    // Totals of zero or less are left out, not subtracted: 120, -30 and 0 give a gmv of 120. They
    // still show that data has arrived.
    if (total > 0) s.gmv += total;
  }));
  s.dataPending = !any;
  return s;
}

Result<void> for_each_store_overview_row(AppState& state,
                                         const std::function<void(const StoreOverviewRow&)>& each) {
  // The lock is held over all rows, so the callback should not ask for it again. A store without
  // settlements is listed with a total of 0.
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The same statement shape as the store list (so the same order, ties
  // included), each store's total looked up through the settlement index.
  std::string sql =
      "SELECT s.id, s.display_name, m.country_code, m.name AS marketplace_name, "
      "g.name AS group_name, s.status, "
      "COALESCE((SELECT SUM(amount) FROM settlement INDEXED BY idx_settlement_store "
      "WHERE store_id = s.id), 0)\n";
  sql += kListedStores;
  sql += " ORDER BY s.sort_order, s.created_at";
  // One object serves all rows, so the callback must copy what it wants to keep after its call.
  StoreOverviewRow row;
  VL_ASSIGN_OR_RETURN(auto rows, conn->query(sql, [&](const Row& r) {
    row.storeId = r.text(0);
    row.displayName = r.text(1);
    row.countryCode = r.text(2);
    row.marketplaceName = r.text(3);
    // Assigned even when NULL, which clears the group name left by the row before.
    row.groupName = r.opt_text(4);
    row.status = r.text(5);
    row.settlementTotal = r.real(6);
    each(row);
    return '\0';
  }));
  (void)rows;
  return Ok();
}

Result<SyncFreshness> get_sync_freshness(AppState& state, std::string_view job_type) {
  VL_ASSIGN_OR_RETURN(auto job, query_latest_sync_job(state, job_type));
  SyncFreshness f;
  f.jobType = std::string(job_type);
  if (!job) {
    // No job is a normal answer, not an error; apart from the job type, the remaining fields keep
    // their defaults.
    f.status = "never";
    return f;
  }
  f.status = job->status;
  f.lastRunAt = job->lastRunAt;
  f.windowStart = job->windowStart;
  f.windowEnd = job->windowEnd;
  f.lastError = job->lastError;
  f.attempts = job->attempts;
  return f;
}

}  // namespace velstrand::services::profit
