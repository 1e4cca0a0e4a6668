// Customer returns per store, SKU, reason and report date, and the per-SKU
// return statistics that flag abnormal return rates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::returns {

struct ReturnRecord {
  std::string id;
  std::string storeId;
  std::optional<std::string> sku;
  std::optional<std::string> asin;
  std::optional<std::string> reason;
  int64_t quantity = 0;
  double refundAmount = 0;
  int64_t sellable = 0;
  int64_t unsellable = 0;
  int64_t unitsSold = 0;  // denominator of the return rate
  std::optional<std::string> reportDate;
};
void to_json(Json& j, const ReturnRecord& r);

struct ReturnRecordInput {
  std::string storeId;
  std::optional<std::string> sku;
  std::optional<std::string> asin;
  std::optional<std::string> reason;
  int64_t quantity = 0;
  double refundAmount = 0;
  int64_t sellable = 0;
  int64_t unsellable = 0;
  int64_t unitsSold = 0;
  std::optional<std::string> reportDate;

  static ReturnRecordInput read(const Json& v);
};

struct ReturnStats {
  std::string sku;
  std::optional<std::string> asin;
  int64_t totalQuantity = 0;
  double refundLoss = 0;
  int64_t sellable = 0;
  int64_t unsellable = 0;
  int64_t unitsSold = 0;
  std::optional<double> returnRate;  // absent when nothing was sold
  bool isAbnormal = false;
};
void to_json(Json& j, const ReturnStats& s);

inline constexpr double kDefaultAbnormalThreshold = 0.08;
// The group of rows that carry no SKU.
inline constexpr std::string_view kUnknownSku = "UNKNOWN";

// ---- statements (each takes the connection lock itself) ----

// Replaces the figures of an existing (store, sku, reason, report date) row,
// which keeps its first id.
Result<void> upsert_return_record_row(AppState& state, std::string_view id,
                                      const ReturnRecordInput& input);
// By SKU, rows without one first; all stores when store_id is absent.
Result<std::vector<ReturnRecord>> query_return_records(AppState& state,
                                                       const std::optional<std::string>& store_id);

// ---- command logic ----

// One entry per SKU, highest return rate first (no rate counts as 0), equal
// rates in SKU order.
std::vector<ReturnStats> compute_return_stats(const std::vector<ReturnRecord>& rows,
                                              double threshold);
Result<std::vector<ReturnStats>> return_stats(AppState& state,
                                              const std::optional<std::string>& store_id,
                                              std::optional<double> threshold);
// Answers the id made for this call (not stored when the row existed).
Result<std::string> upsert_return(AppState& state, const ReturnRecordInput& input);

}  // namespace velstrand::services::returns
