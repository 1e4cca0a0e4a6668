/*
 * Stores customer return figures and turns them into return rates per SKU. A write arrives as a
 * ReturnRecordInput read from JSON, has its store id checked in upsert_return and reaches the
 * return_record table through one upsert statement. A read loads rows, maps them by column
 * position and hands them to compute_return_stats, which works in memory without the database. The
 * statements share the connection in AppState, and each locks it for itself.
 */
#include "services/returns.h"

#include <algorithm>
#include <map>

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::returns {

using database::Row;
using record::RecordReader;

namespace {

// Columns are read by position, so 0 to 10 must follow both the select list in
// query_return_records and the member order of ReturnRecord. Reordering one of the three alone
// puts values into the wrong members.
ReturnRecord row_to_return_record(const Row& r) {
  return ReturnRecord{r.text(0),     r.text(1),  r.opt_text(2), r.opt_text(3),
                      r.opt_text(4), r.int64(5), r.real(6),     r.int64(7),
                      r.int64(8),    r.int64(9), r.opt_text(10)};
}

}  // namespace

void to_json(Json& j, const ReturnRecord& r) {
  j = Json{{"id", r.id},
           {"storeId", r.storeId},
           {"sku", r.sku},
           {"asin", r.asin},
           {"reason", r.reason},
           {"quantity", r.quantity},
           {"refundAmount", r.refundAmount},
           {"sellable", r.sellable},
           {"unsellable", r.unsellable},
           {"unitsSold", r.unitsSold},
           {"reportDate", r.reportDate}};
}

void to_json(Json& j, const ReturnStats& s) {
  j = Json{{"sku", s.sku},
           {"asin", s.asin},
           {"totalQuantity", s.totalQuantity},
           {"refundLoss", s.refundLoss},
           {"sellable", s.sellable},
           {"unsellable", s.unsellable},
           {"unitsSold", s.unitsSold},
           {"returnRate", s.returnRate},
           {"isAbnormal", s.isAbnormal}};
}

ReturnRecordInput ReturnRecordInput::read(const Json& v) {
  // The ten names handed to the reader are the same ten read below, so a new field belongs in both
  // places.
  RecordReader r(v, "ReturnRecordInput",
                 {"storeId", "sku", "asin", "reason", "quantity", "refundAmount", "sellable",
                  "unsellable", "unitsSold", "reportDate"});
  ReturnRecordInput in;
  in.storeId = r.text("storeId");
  in.sku = r.opt_text("sku");
  in.asin = r.opt_text("asin");
  in.reason = r.opt_text("reason");
  in.quantity = r.integer_or_zero("quantity");
  in.refundAmount = r.number_or_zero("refundAmount");
  in.sellable = r.integer_or_zero("sellable");
  in.unsellable = r.integer_or_zero("unsellable");
  in.unitsSold = r.integer_or_zero("unitsSold");
  in.reportDate = r.opt_text("reportDate");
  return in;
}

Result<void> upsert_return_record_row(AppState& state, std::string_view id,
                                      const ReturnRecordInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // On a conflict the figures are overwritten, not added up: a stored quantity of 3 sent again as
  // 5 ends at 5.
  VL_TRY(conn->execute(
      "INSERT INTO return_record (id, store_id, sku, asin, reason, quantity, refund_amount, "
      "sellable, unsellable, units_sold, report_date) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
      "ON CONFLICT(store_id, sku, reason, report_date) DO UPDATE SET "
      "asin = excluded.asin, quantity = excluded.quantity, "
      "refund_amount = excluded.refund_amount, sellable = excluded.sellable, "
      "unsellable = excluded.unsellable, units_sold = excluded.units_sold",
      id, in.storeId, in.sku, in.asin, in.reason, in.quantity, in.refundAmount, in.sellable,
      in.unsellable, in.unitsSold, in.reportDate));
  return Ok();
}

Result<std::vector<ReturnRecord>> query_return_records(AppState& state,
                                                       const std::optional<std::string>& store_id) {
  constexpr const char* kColumns =
      "SELECT id, store_id, sku, asin, reason, quantity, refund_amount, sellable, unsellable, "
      "units_sold, report_date FROM return_record";
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kColumns, "sku", row_to_return_record, store_id);
}

// Sums the rows per SKU first and derives the rates only when the sums are complete. With a
// threshold of 0.08, two rows of one SKU with quantities 3 and 2 and 50 units sold on each give 5
// / 50 = 0.10, which is flagged. No rows give an empty list.
std::vector<ReturnStats> compute_return_stats(const std::vector<ReturnRecord>& rows,
                                              double threshold) {
  // std::string orders its keys byte by byte, which is the name order wanted.
  std::map<std::string, ReturnStats> groups;
  for (const auto& row : rows) {
    // Rows without a SKU share their group with rows whose SKU is literally UNKNOWN.
    std::string sku = row.sku.value_or(std::string(kUnknownSku));
    // Zeroed stats are created only for a SKU not met before; later rows get the existing entry
    // and keep adding to it.
    auto [it, fresh] = groups.try_emplace(sku);
    ReturnStats& g = it->second;
    if (fresh) g.sku = sku;
    g.totalQuantity += row.quantity;
    g.refundLoss += row.refundAmount;
    g.sellable += row.sellable;
    g.unsellable += row.unsellable;
    // Every row of a SKU repeats the period's sales, so they are not added.
    g.unitsSold = std::max(g.unitsSold, row.unitsSold);
    // The first row that has an ASIN decides it, so row order matters when rows of one SKU
    // disagree.
    if (!g.asin && row.asin) g.asin = row.asin;
  }

  std::vector<ReturnStats> out;
  out.reserve(groups.size());
  for (auto& [name, g] : groups) {
    // Guards the division: with no units sold the rate stays absent and the SKU is not flagged,
    // however many returns it has.
    if (g.unitsSold > 0) {
      g.returnRate = static_cast<double>(g.totalQuantity) / static_cast<double>(g.unitsSold);
      // Strictly greater: 8 returns on 100 sold is 0.08 and is not flagged at a threshold of 0.08.
      g.isAbnormal = *g.returnRate > threshold;
    }
    out.push_back(std::move(g));
  }
  // The groups arrive in the map's key order, and only a stable sort is sure to keep that order
  // among equal rates.
  std::stable_sort(out.begin(), out.end(), [](const ReturnStats& a, const ReturnStats& b) {
    return a.returnRate.value_or(0.0) > b.returnRate.value_or(0.0);
  });
  return out;
}

Result<std::vector<ReturnStats>> return_stats(AppState& state,
                                              const std::optional<std::string>& store_id,
                                              std::optional<double> threshold) {
  VL_ASSIGN_OR_RETURN(auto rows, query_return_records(state, store_id));
  return compute_return_stats(rows, threshold.value_or(kDefaultAbnormalThreshold));
}

Result<std::string> upsert_return(AppState& state, const ReturnRecordInput& input) {
  // Checked before the id is made and the row written; calling upsert_return_record_row directly
  // skips this check.
  if (text::is_blank(input.storeId)) return AppError::invalid_input("store_id 不能为空");
  std::string id = text::new_uuid();
  VL_TRY(upsert_return_record_row(state, id, input));
  return id;
}

}  // namespace velstrand::services::returns
