// VAT and other sales taxes per store, country, tax type and period, and the
// summary of the tax contained in the recorded gross sales, split into what
// the marketplace collects and what the seller has to declare.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::tax {

struct TaxRecord {
  std::string id;
  std::string storeId;
  std::string countryCode;
  std::string taxType;
  double taxRate = 0;     // fraction: 0.19 is 19 %
  double grossSales = 0;  // tax included
  std::string currency;
  bool facilitated = false;  // the marketplace collects the tax
  std::optional<std::string> period;
  std::optional<std::string> dueDate;
};
void to_json(Json& j, const TaxRecord& r);

struct TaxRecordInput {
  std::string storeId;
  std::string countryCode;
  std::string taxType;
  double taxRate = 0;
  double grossSales = 0;
  std::optional<std::string> currency;  // "EUR" when absent
  bool facilitated = false;
  std::optional<std::string> period;
  std::optional<std::string> dueDate;

  static TaxRecordInput read(const Json& v);
};

struct TaxRegionView {
  std::string id;
  std::string countryCode;
  std::string taxType;
  double taxRate = 0;
  std::string currency;
  double sales = 0;  // gross or net, by the basis asked for
  double vatAmount = 0;
  bool facilitated = false;
  std::optional<std::string> period;
  std::optional<std::string> dueDate;
};
void to_json(Json& j, const TaxRegionView& v);

struct TaxSummary {
  double totalVat = 0;
  double facilitatedVat = 0;
  double selfDeclareVat = 0;
  std::vector<TaxRegionView> regions;
};
void to_json(Json& j, const TaxSummary& s);

// ---- statements (each takes the connection lock itself) ----

// Keeps the stored id when (store, country, tax type, period) exists.
Result<int64_t> upsert_tax_record_row(AppState& state, std::string_view id,
                                      const TaxRecordInput& input);
// Ascending country code; all stores when store_id is absent.
Result<std::vector<TaxRecord>> query_tax_records(AppState& state,
                                                 const std::optional<std::string>& store_id);

// ---- command logic ----

// Net sales only for "net" or "不含税"; any other basis, or none, is gross.
// Amounts of different currencies are added as they are.
TaxSummary summarize(const std::vector<TaxRecord>& records,
                     const std::optional<std::string>& basis);
Result<TaxSummary> tax_summary(AppState& state, const std::optional<std::string>& store_id,
                               const std::optional<std::string>& basis);
// Answers the id made for this call (not stored when the record existed).
Result<std::string> upsert_tax(AppState& state, const TaxRecordInput& input);

}  // namespace velstrand::services::tax
