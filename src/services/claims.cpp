/*
 * Keeps reimbursement claims in the reimbursement_claim table and moves them through their states:
 * "discovered", "filed", "approved", "reimbursed", with "rejected" reachable from "filed" or
 * "approved". Each transition first reads the claim and checks its stored status, then calls
 * update_claim_status, which itself checks no state. The helpers that touch the table take the
 * connection lock themselves, so the transitions hold none between their steps. The days left to
 * claim are computed from the event date at the time of use and are not stored, so both listing
 * and filing work them out afresh.
 */
#include "services/claims.h"

#include <ctime>

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::claims {

using database::Row;
using record::RecordReader;

namespace {

// The order of these columns is a contract with row_to_reimbursement_claim, which reads them by
// position. The text stops after the table name so that each query can append its own conditions.
constexpr const char* kClaimColumns =
    "SELECT id, store_id, claim_type, sku, asin, quantity, unit_cost, claim_amount, event_date, "
    "evidence, status, case_number, created_at, updated_at FROM reimbursement_claim";

// Indexes 0 to 13 follow kClaimColumns, so a column added or moved there must be changed here too.
// The last member, windowDaysLeft, has no column and stays empty until list_claims fills it.
ReimbursementClaim row_to_reimbursement_claim(const Row& r) {
  return ReimbursementClaim{r.text(0),  r.text(1),      r.text(2),  r.opt_text(3), r.opt_text(4),
                            r.int64(5), r.real(6),      r.real(7),  r.opt_text(8), r.opt_text(9),
                            r.text(10), r.opt_text(11), r.text(12), r.text(13),    std::nullopt};
}

AppError claim_not_found(std::string_view id) {
  return AppError::not_found("索赔 " + std::string(id) + " 不存在");
}

// Reads 1 to `max_digits` decimal digits at `pos`.
std::optional<int64_t> read_digits(std::string_view s, size_t& pos, size_t max_digits) {
  size_t start = pos;
  int64_t value = 0;
  // Digits past the limit stay unread, so the caller's check of the next character rejects them:
  // in "2024-123-01" the month reads as 12 and "3" stands where "-" must be. The limit also keeps
  // the value far from overflow.
  while (pos < s.size() && pos - start < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 -
  // 719468 gives 0.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down: -1 gives
  // era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "%Y-%m-%d" read as a whole (month and day of one or two digits); none
// for a text that names no real day.
std::optional<int64_t> parse_day(std::string_view raw) {
  std::string_view s = text::trim(raw);
  size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  auto year = read_digits(s, pos, 6);
  // The bounds test comes before s[pos++], which both checks the separator and steps over it.
  if (!year || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  auto month = read_digits(s, pos, 2);
  if (!month || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  auto day = read_digits(s, pos, 2);
  // Nothing may follow the day, so a text with a time, such as "2024-03-05 10:00", gives none.
  if (!day || pos != s.size()) return std::nullopt;
  const int64_t y = negative ? -*year : *year;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This range check must come before kMonthDays is indexed by the month.
  if (*month < 1 || *month > 12 || *day < 1) return std::nullopt;
  const int64_t last = kMonthDays[*month - 1] + (*month == 2 && is_leap(y) ? 1 : 0);
  if (*day > last) return std::nullopt;
  return days_from_civil(y, *month, *day);
}

}  // namespace

void to_json(Json& j, const ReimbursementClaim& c) {
  j = Json{{"id", c.id},
           {"storeId", c.storeId},
           {"claimType", c.claimType},
           {"sku", c.sku},
           {"asin", c.asin},
           {"quantity", c.quantity},
           {"unitCost", c.unitCost},
           {"claimAmount", c.claimAmount},
           {"eventDate", c.eventDate},
           {"evidence", c.evidence},
           {"status", c.status},
           {"caseNumber", c.caseNumber},
           {"createdAt", c.createdAt},
           {"updatedAt", c.updatedAt},
           {"windowDaysLeft", c.windowDaysLeft}};
}

// The claim amount and the status are not among the accepted fields: insert_claim_row computes the
// first and leaves the second to the table.
ReimbursementClaimInput ReimbursementClaimInput::read(const Json& v) {
  RecordReader r(
      v, "ReimbursementClaimInput",
      {"storeId", "claimType", "sku", "asin", "quantity", "unitCost", "eventDate", "evidence"});
  ReimbursementClaimInput in;
  in.storeId = r.text("storeId");
  in.claimType = r.text("claimType");
  in.sku = r.opt_text("sku");
  in.asin = r.opt_text("asin");
  in.quantity = r.integer_or_zero("quantity");
  in.unitCost = r.number_or_zero("unitCost");
  in.eventDate = r.opt_text("eventDate");
  in.evidence = r.opt_text("evidence");
  return in;
}

Result<std::string> insert_claim_row(AppState& state, const ReimbursementClaimInput& in) {
  if (text::is_blank(in.storeId) || text::is_blank(in.claimType)) {
    return AppError::invalid_input("store_id / claim_type 不能为空");
  }
  // The amount is fixed at insertion, for example 3 units at 12.5 store 37.5; a status change does
  // not recompute it.
  const double amount = static_cast<double>(in.quantity) * in.unitCost;
  std::string id = text::new_uuid();
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Status, case number and both timestamps are not named here, so their values come from the
  // table's column defaults.
  VL_TRY(conn->execute(
      "INSERT INTO reimbursement_claim (id, store_id, claim_type, sku, asin, quantity, unit_cost, "
      "claim_amount, event_date, evidence) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
      id, in.storeId, in.claimType, in.sku, in.asin, in.quantity, in.unitCost, amount, in.eventDate,
      in.evidence));
  return id;
}

Result<std::optional<ReimbursementClaim>> query_claim_by_id(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(std::string(kClaimColumns) + " WHERE id=?1",
                              row_to_reimbursement_claim, id);
}

// Compares the status as stored. A claim that list_claims shows as "expired" is still "discovered"
// here.
Result<ReimbursementClaim> load_claim_in_status(AppState& state, std::string_view id,
                                                std::string_view required) {
  VL_ASSIGN_OR_RETURN(auto claim, query_claim_by_id(state, id));
  if (!claim) return claim_not_found(id);
  if (claim->status != required) {
    return AppError::invalid_input("索赔当前状态 " + claim->status + "，非法流转（需 " +
                                   std::string(required) + "）");
  }
  return std::move(*claim);
}

Result<bool> update_claim_status(AppState& state, std::string_view id, std::string_view status,
                                 const std::optional<std::string>& case_number) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // With no case number given, COALESCE keeps the stored one, so approving, reimbursing or
  // rejecting does not erase the number set on filing. The result is false when no row has this
  // id.
  VL_ASSIGN_OR_RETURN(int64_t changed,
                      conn->execute("UPDATE reimbursement_claim SET status=?2, "
                                    "case_number=COALESCE(?3, case_number), "
                                    "updated_at=datetime('now','localtime') WHERE id=?1",
                                    id, status, case_number));
  return changed > 0;
}

Result<std::vector<ReimbursementClaim>> query_claims(AppState& state,
                                                     const std::optional<std::string>& store_id,
                                                     const std::optional<std::string>& status) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kClaimColumns, "created_at DESC", row_to_reimbursement_claim,
                        store_id, status);
}

std::string today_local_date() { return text::local_time_text(std::time(nullptr), "%Y-%m-%d"); }

// The event day itself gives the full kClaimWindowDays. That many days later the result is 0,
// which callers still accept, and a day after that it is -1. A date that does not parse gives
// none, not zero.
std::optional<int64_t> claim_window_days_left(std::string_view event_date, std::string_view today) {
  auto event = parse_day(event_date);
  auto now = parse_day(today);
  if (!event || !now) return std::nullopt;
  return kClaimWindowDays - (*now - *event);
}

Result<std::vector<ReimbursementClaim>> list_claims(AppState& state,
                                                    const std::optional<std::string>& store_id,
                                                    const std::optional<std::string>& status) {
  // Read once, so that all rows are measured against the same day even if midnight passes during
  // the loop.
  const std::string today = today_local_date();
  VL_ASSIGN_OR_RETURN(auto claims, query_claims(state, store_id, status));
  for (auto& c : claims) {
    if (!c.eventDate) continue;
    c.windowDaysLeft = claim_window_days_left(*c.eventDate, today);
    // Changes only the returned copy; the row keeps "discovered". Claims already filed or further
    // along keep their status however old the event is.
    if (c.status == "discovered" && c.windowDaysLeft && *c.windowDaysLeft < 0) {
      c.status = "expired";
    }
  }
  return claims;
}

Result<void> file_claim(AppState& state, std::string_view id,
                        const std::optional<std::string>& case_number) {
  const std::string today = today_local_date();
  VL_ASSIGN_OR_RETURN(auto claim, load_claim_in_status(state, id, "discovered"));
  // The stored status does not show that the window has passed, so it is checked again here. A
  // claim with no event date, or one that cannot be parsed, is not held to the window.
  if (claim.eventDate) {
    auto left = claim_window_days_left(*claim.eventDate, today);
    if (left && *left < 0) return AppError::invalid_input("已超过索赔窗口（~60 天），无法提交");
  }
  VL_TRY(update_claim_status(state, id, "filed", case_number));
  return Ok();
}

Result<void> approve_claim(AppState& state, std::string_view id) {
  VL_TRY(load_claim_in_status(state, id, "filed"));
  VL_TRY(update_claim_status(state, id, "approved", std::nullopt));
  return Ok();
}

Result<void> reimburse_claim(AppState& state, std::string_view id) {
  VL_TRY(load_claim_in_status(state, id, "approved"));
  VL_TRY(update_claim_status(state, id, "reimbursed", std::nullopt));
  return Ok();
}

Result<void> reject_claim(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto claim, query_claim_by_id(state, id));
  if (!claim) return claim_not_found(id);
  // Two starting states are allowed, so load_claim_in_status, which takes just one, does not fit
  // here.
  if (claim->status != "filed" && claim->status != "approved") {
    return AppError::invalid_input("仅已提交/已批准的索赔可驳回");
  }
  VL_TRY(update_claim_status(state, id, "rejected", std::nullopt));
  return Ok();
}

}  // namespace velstrand::services::claims
