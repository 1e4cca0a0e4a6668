#include "services/cost_csv.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "core/text.h"

namespace velstrand::services::profit {

namespace {

struct RawRecord {
  std::vector<std::string> fields;
  uint64_t line = 0;  // line on which the record starts, from 1
  uint64_t byte = 0;  // offset of its first byte, from 0
};

// Splits the text into records. A quote opens a quoted field only as the
// field's first byte; after the closing quote the rest of the field is
// taken as it stands. An unterminated quote runs to the end of the text.
std::vector<RawRecord> split_records(std::string_view s) {
  std::vector<RawRecord> out;
  const size_t n = s.size();
  size_t pos = 0;
  uint64_t line = 1;
  auto at_line_end = [&](size_t p) { return p >= n || s[p] == '\n' || s[p] == '\r'; };
  // At a CR or LF: consumes one line end (CRLF counts once).
  auto skip_line_end = [&] {
    if (s[pos++] == '\r' && pos < n && s[pos] == '\n') ++pos;
    ++line;
  };

  while (pos < n) {
    if (s[pos] == '\n' || s[pos] == '\r') {  // blank line
      skip_line_end();
      continue;
    }
    RawRecord rec;
    rec.line = line;
    rec.byte = pos;
    for (;;) {
      std::string field;
      if (pos < n && s[pos] == '"') {
        ++pos;
        while (pos < n) {
          char c = s[pos];
          if (c == '"') {
            if (pos + 1 < n && s[pos + 1] == '"') {
              field += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (c == '\n' || (c == '\r' && (pos + 1 >= n || s[pos + 1] != '\n'))) ++line;
          field += c;
          ++pos;
        }
      }
      while (!at_line_end(pos) && s[pos] != ',') field += s[pos++];
      rec.fields.push_back(std::move(field));
      if (pos < n && s[pos] == ',') {
        ++pos;
        continue;
      }
      if (pos < n) skip_line_end();
      break;
    }
    for (auto& f : rec.fields) f = std::string(text::trim(f));
    out.push_back(std::move(rec));
  }
  return out;
}

// An optional sign, digits with an optional fraction, an optional exponent.
bool is_decimal_literal(std::string_view v) {
  size_t i = 0;
  const size_t n = v.size();
  if (i < n && (v[i] == '+' || v[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  if (i < n && v[i] == '.') {
    ++i;
    while (i < n && v[i] >= '0' && v[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (v[i] == 'e' || v[i] == 'E')) {
    ++i;
    if (i < n && (v[i] == '+' || v[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < n && v[i] >= '0' && v[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

std::optional<double> parse_number(std::string_view v) {
  if (!is_decimal_literal(v)) return std::nullopt;
  std::string_view digits = v[0] == '+' ? v.substr(1) : v;
  double out = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero, as strtod rounds.
    return std::strtod(std::string(digits).c_str(), nullptr);
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return out;
}

enum class Column {
  Sku,
  PurchaseCost,
  HeadFreight,
  HandlingFee,
  Supplier,
  Currency,
  EffectiveFrom
};
constexpr std::array<std::string_view, 7> kColumnNames = {
    "sku",      "purchase_cost", "head_freight",  "handling_fee",
    "supplier", "currency",      "effective_from"};

std::optional<Column> column_of(std::string_view header) {
  for (size_t i = 0; i < kColumnNames.size(); ++i) {
    if (kColumnNames[i] == header) return static_cast<Column>(i);
  }
  return std::nullopt;
}

// The failure of one record, or the row. Columns are taken in header order,
// so the first failing column decides the message; missing text columns are
// reported last, in the order sku, currency, effective_from.
struct Outcome {
  std::optional<CostCsvRow> row;
  std::string failure;
};

Outcome read_row(const std::vector<std::optional<Column>>& columns, const RawRecord& rec) {
  std::array<bool, 7> seen{};
  CostCsvRow row;
  auto fail = [](std::string why) { return Outcome{std::nullopt, std::move(why)}; };
  const std::string kEndOfRow = "expected field, but got end of row";

  for (size_t h = 0; h < columns.size(); ++h) {
    const bool present = h < rec.fields.size();
    if (!columns[h]) {
      if (!present) return fail(kEndOfRow);
      continue;
    }
    const Column col = *columns[h];
    const size_t idx = static_cast<size_t>(col);
    if (seen[idx]) return fail("duplicate field `" + std::string(kColumnNames[idx]) + "`");
    seen[idx] = true;
    switch (col) {
      case Column::PurchaseCost:
      case Column::HeadFreight:
      case Column::HandlingFee: {
        std::optional<double> value;
        if (present && !rec.fields[h].empty()) {
          value = parse_number(rec.fields[h]);
          if (!value) return fail("field " + std::to_string(h) + ": invalid float literal");
        }
        (col == Column::PurchaseCost  ? row.purchaseCost
         : col == Column::HeadFreight ? row.headFreight
                                      : row.handlingFee) = value;
        break;
      }
      case Column::Supplier:
        if (present && !rec.fields[h].empty()) row.supplier = rec.fields[h];
        break;
      case Column::Sku:
      case Column::Currency:
      case Column::EffectiveFrom:
        if (!present) return fail(kEndOfRow);
        (col == Column::Sku        ? row.sku
         : col == Column::Currency ? row.currency
                                   : row.effectiveFrom) = rec.fields[h];
        break;
    }
  }
  for (Column required : {Column::Sku, Column::Currency, Column::EffectiveFrom}) {
    const size_t idx = static_cast<size_t>(required);
    if (!seen[idx]) return fail("missing field `" + std::string(kColumnNames[idx]) + "`");
  }
  return Outcome{std::move(row), {}};
}

}  // namespace

std::vector<CostCsvRecord> read_cost_csv(std::string_view text) {
  std::vector<RawRecord> records = split_records(text);
  std::vector<CostCsvRecord> out;
  if (records.size() <= 1) return out;

  std::vector<std::optional<Column>> columns;
  for (const auto& name : records[0].fields) columns.push_back(column_of(name));

  out.reserve(records.size() - 1);
  for (size_t i = 1; i < records.size(); ++i) {
    const RawRecord& rec = records[i];
    Outcome got = read_row(columns, rec);
    CostCsvRecord entry;
    entry.rowNumber = i + 1;
    if (got.row) {
      entry.row = std::move(got.row);
    } else {
      entry.error = "CSV deserialize error: record " + std::to_string(i) +
                    " (line: " + std::to_string(rec.line) + ", byte: " + std::to_string(rec.byte) +
                    "): " + got.failure;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace velstrand::services::profit
