// The reader of the product-cost CSV text: comma-separated, optional double
// quotes (a doubled quote inside is one quote; quoted fields may hold commas
// and line breaks), records ending at LF, CR or CRLF, blank lines skipped,
// any number of fields per record, every header and field trimmed of
// Unicode white space. The first record is the header row; data records are
// matched to columns by exact header name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velstrand::services::profit {

// One data record read by header name. Text members are trimmed, not yet
// checked for emptiness.
struct CostCsvRow {
  std::string sku;
  std::optional<double> purchaseCost;
  std::optional<double> headFreight;
  std::optional<double> handlingFee;
  std::optional<std::string> supplier;
  std::string currency;
  std::string effectiveFrom;
};

struct CostCsvRecord {
  // 2 for the first data record (the header row is row 1).
  uint64_t rowNumber = 0;
  // Absent when the record is unreadable; `error` then describes why, as in
  // "CSV deserialize error: record 2 (line: 3, byte: 64): field 1: invalid
  // float literal".
  std::optional<CostCsvRow> row;
  std::string error;
};

// Every data record of `text`, in order. An empty text or a header row alone
// gives none.
std::vector<CostCsvRecord> read_cost_csv(std::string_view text);

}  // namespace velstrand::services::profit
