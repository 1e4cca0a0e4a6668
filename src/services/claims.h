// Reimbursement claims against the marketplace: discovered, filed within 60
// days of the event, then approved and reimbursed, or rejected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::claims {

struct ReimbursementClaim {
  std::string id;
  std::string storeId;
  std::string claimType;
  std::optional<std::string> sku;
  std::optional<std::string> asin;
  int64_t quantity = 0;
  double unitCost = 0;
  double claimAmount = 0;
  std::optional<std::string> eventDate;
  std::optional<std::string> evidence;
  std::string status;
  std::optional<std::string> caseNumber;
  std::string createdAt;
  std::string updatedAt;
  std::optional<int64_t> windowDaysLeft;  // filled in by the list only
};
void to_json(Json& j, const ReimbursementClaim& c);

struct ReimbursementClaimInput {
  std::string storeId;
  std::string claimType;
  std::optional<std::string> sku;
  std::optional<std::string> asin;
  int64_t quantity = 0;
  double unitCost = 0;
  std::optional<std::string> eventDate;
  std::optional<std::string> evidence;

  static ReimbursementClaimInput read(const Json& v);
};

inline constexpr int64_t kClaimWindowDays = 60;

// ---- statements (each takes the connection lock itself) ----

// Validates store and claim type, fixes the amount at quantity x unit cost
// and answers the new id. Used by the demo data.
Result<std::string> insert_claim_row(AppState& state, const ReimbursementClaimInput& input);
Result<std::optional<ReimbursementClaim>> query_claim_by_id(AppState& state, std::string_view id);
// NotFound when missing, InvalidInput when its status is not `required`.
Result<ReimbursementClaim> load_claim_in_status(AppState& state, std::string_view id,
                                                std::string_view required);
// An absent case number keeps the stored one; false when no claim has the id.
Result<bool> update_claim_status(AppState& state, std::string_view id, std::string_view status,
                                 const std::optional<std::string>& case_number);
// Newest createdAt first; windowDaysLeft stays absent.
Result<std::vector<ReimbursementClaim>> query_claims(AppState& state,
                                                     const std::optional<std::string>& store_id,
                                                     const std::optional<std::string>& status);

// ---- the claim window ----

// Today in the local time zone, "%Y-%m-%d".
std::string today_local_date();
// 60 minus the days from the event to today; absent when either date is
// not a real "%Y-%m-%d" day.
std::optional<int64_t> claim_window_days_left(std::string_view event_date, std::string_view today);

// ---- command logic ----

// Claims with their remaining window; a discovered claim past it shows
// "expired" (nothing is written back).
Result<std::vector<ReimbursementClaim>> list_claims(AppState& state,
                                                    const std::optional<std::string>& store_id,
                                                    const std::optional<std::string>& status);
Result<void> file_claim(AppState& state, std::string_view id,
                        const std::optional<std::string>& case_number);
Result<void> approve_claim(AppState& state, std::string_view id);
Result<void> reimburse_claim(AppState& state, std::string_view id);
Result<void> reject_claim(AppState& state, std::string_view id);

}  // namespace velstrand::services::claims
