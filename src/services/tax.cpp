/*
 * Stores tax rows and works out the tax contained in their gross sales. A write starts as JSON in
 * TaxRecordInput::read and goes through upsert_tax, which checks it and makes an id, to the
 * insert-or-update statement. A read goes through query_tax_records, whose rows summarize turns
 * into region views and totals without touching the database. The two statement functions take the
 * connection lock themselves and release it on return, so a caller that already holds it would
 * block on the non-re-entrant mutex.
 */
#include "services/tax.h"

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::tax {

using database::Row;
using record::RecordReader;

namespace {

// Columns are read by position, so the indexes must follow the SELECT list in query_tax_records,
// and the values must follow the member order of TaxRecord. Only period and due date are read as
// optional.
TaxRecord row_to_tax_record(const Row& r) {
  return TaxRecord{r.text(0), r.text(1), r.text(2),    r.text(3),     r.real(4),
                   r.real(5), r.text(6), r.boolean(7), r.opt_text(8), r.opt_text(9)};
}

}  // namespace

void to_json(Json& j, const TaxRecord& r) {
  j = Json{{"id", r.id},
           {"storeId", r.storeId},
           {"countryCode", r.countryCode},
           {"taxType", r.taxType},
           {"taxRate", r.taxRate},
           {"grossSales", r.grossSales},
           {"currency", r.currency},
           {"facilitated", r.facilitated},
           {"period", r.period},
           {"dueDate", r.dueDate}};
}

// Unlike TaxRecord, the view carries no store id, so in a summary over all stores the regions of
// two stores differ only by their record id.
void to_json(Json& j, const TaxRegionView& v) {
  j = Json{{"id", v.id},
           {"countryCode", v.countryCode},
           {"taxType", v.taxType},
           {"taxRate", v.taxRate},
           {"currency", v.currency},
           {"sales", v.sales},
           {"vatAmount", v.vatAmount},
           {"facilitated", v.facilitated},
           {"period", v.period},
           {"dueDate", v.dueDate}};
}

void to_json(Json& j, const TaxSummary& s) {
  j = Json{{"totalVat", s.totalVat},
           {"facilitatedVat", s.facilitatedVat},
           {"selfDeclareVat", s.selfDeclareVat},
           {"regions", s.regions}};
}

TaxRecordInput TaxRecordInput::read(const Json& v) {
  RecordReader r(v, "TaxRecordInput",
                 {"storeId", "countryCode", "taxType", "taxRate", "grossSales", "currency",
                  "facilitated", "period", "dueDate"});
  TaxRecordInput in;
  in.storeId = r.text("storeId");
  in.countryCode = r.text("countryCode");
  in.taxType = r.text("taxType");
  // Defaults apply only when the member is absent; a null is a type error.
  in.taxRate = r.number_or_zero("taxRate");
  in.grossSales = r.number_or_zero("grossSales");
  in.currency = r.opt_text("currency");
  // When the member is absent, the flag keeps its default of false.
  if (const Json* m = r.raw("facilitated")) in.facilitated = record::read_flag(*m);
  in.period = r.opt_text("period");
  in.dueDate = r.opt_text("dueDate");
  return in;
}

Result<int64_t> upsert_tax_record_row(AppState& state, std::string_view id,
                                      const TaxRecordInput& in) {
  // Only a missing currency becomes EUR; an empty text is stored as given. The update branch
  // writes this value too, so leaving the currency out replaces a stored one with EUR.
  std::string currency = in.currency.value_or("EUR");
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "INSERT INTO tax_record (id, store_id, country_code, tax_type, tax_rate, gross_sales, "
      "currency, facilitated, period, due_date) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
      "ON CONFLICT(store_id, country_code, tax_type, period) DO UPDATE SET "
      "tax_rate = excluded.tax_rate, gross_sales = excluded.gross_sales, "
      "currency = excluded.currency, facilitated = excluded.facilitated, "
      "due_date = excluded.due_date",
      id, in.storeId, in.countryCode, in.taxType, in.taxRate, in.grossSales, currency,
      static_cast<int64_t>(in.facilitated ? 1 : 0), in.period, in.dueDate);
}

Result<std::vector<TaxRecord>> query_tax_records(AppState& state,
                                                 const std::optional<std::string>& store_id) {
  constexpr const char* kColumns =
      "SELECT id, store_id, country_code, tax_type, tax_rate, gross_sales, currency, facilitated, "
      "period, due_date FROM tax_record";
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kColumns, "country_code", row_to_tax_record, store_id);
}

TaxSummary summarize(const std::vector<TaxRecord>& records,
                     const std::optional<std::string>& basis) {
  // The match is exact and case-sensitive: "Net" counts as gross.
  const bool net_basis = basis && (*basis == "net" || *basis == "不含税");
  TaxSummary s;
  for (const auto& r : records) {
    const double g = r.grossSales;
    // Gross already contains the tax, so it is divided by one plus the rate: 119 at 0.19 gives net
    // 100 and tax 19. A rate of zero or below leaves net equal to gross, hence no tax.
    const double net = r.taxRate > 0 ? g / (1 + r.taxRate) : g;
    const double vat = g - net;
    // The basis changes only the sales figure; the tax is the same either way.
    s.regions.push_back(TaxRegionView{r.id, r.countryCode, r.taxType, r.taxRate, r.currency,
                                      net_basis ? net : g, vat, r.facilitated, r.period,
                                      r.dueDate});
    s.totalVat += vat;
    if (r.facilitated) s.facilitatedVat += vat;
  }
  // One facilitated row with 19 of tax and one other row with 10 give 29 in total, 19 facilitated
  // and 10 to declare. No records leave all three at 0.
  s.selfDeclareVat = s.totalVat - s.facilitatedVat;
  return s;
}

Result<TaxSummary> tax_summary(AppState& state, const std::optional<std::string>& store_id,
                               const std::optional<std::string>& basis) {
  VL_ASSIGN_OR_RETURN(auto records, query_tax_records(state, store_id));
  return summarize(records, basis);
}

Result<std::string> upsert_tax(AppState& state, const TaxRecordInput& input) {
  // Checked before an id is made or the lock is taken, so a refused input touches nothing.
  if (text::is_blank(input.storeId) || text::is_blank(input.countryCode)) {
    return AppError::invalid_input("store_id / country_code 不能为空");
  }
  std::string id = text::new_uuid();
  VL_TRY(upsert_tax_record_row(state, id, input));
  return id;
}

}  // namespace velstrand::services::tax
