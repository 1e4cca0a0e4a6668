// Advertising: search-term report rows, bid suggestions derived from them,
// and change plans that pass through approval before they are recorded as
// applied (at most 50 per store per local day) and may be rolled back.
// Nothing here talks to an advertising service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "database/connection.h"
#include "state/app_state.h"

namespace velstrand::services::ads {

struct AdSearchTerm {
  std::string id;
  std::string storeId;
  std::optional<std::string> campaign;
  std::optional<std::string> adGroup;
  std::string searchTerm;
  int64_t impressions = 0;
  int64_t clicks = 0;
  double spend = 0;
  double sales = 0;
  int64_t orders = 0;
  std::optional<double> acos;  // spend / sales; absent unless sales > 0
  std::optional<std::string> reportDate;
};
void to_json(Json& j, const AdSearchTerm& t);

struct AdSearchTermInput {
  std::string storeId;
  std::optional<std::string> campaign;
  std::optional<std::string> adGroup;
  std::string searchTerm;
  int64_t impressions = 0;
  int64_t clicks = 0;
  double spend = 0;
  double sales = 0;
  int64_t orders = 0;
  std::optional<std::string> reportDate;

  static AdSearchTermInput read(const Json& v);
};

// A suggestion computed from the report; never stored.
struct AdSuggestion {
  std::string searchTerm;
  std::string kind;  // "negate", "bid_down" or "harvest"
  std::string reason;
  double metric = 0;  // spend for "negate", the acos fraction otherwise
};
void to_json(Json& j, const AdSuggestion& s);

struct AdChangePlan {
  std::string id;
  std::string storeId;
  std::string planType;
  std::string target;
  std::optional<std::string> currentValue;
  std::optional<std::string> proposedValue;
  std::optional<std::string> reason;
  std::optional<std::string> simulatedImpact;
  std::string status;
  std::optional<std::string> approver;
  std::string createdAt;
  std::optional<std::string> appliedAt;
};
void to_json(Json& j, const AdChangePlan& p);

struct AdChangePlanInput {
  std::string storeId;
  std::string planType;
  std::string target;
  std::optional<std::string> currentValue;
  std::optional<std::string> proposedValue;
  std::optional<std::string> reason;
  std::optional<std::string> simulatedImpact;

  static AdChangePlanInput read(const Json& v);
};

// Applied plans allowed per store and local calendar day.
inline constexpr int64_t kDailyApplyCap = 50;

// ---- statements (each takes the connection lock itself) ----

// Keeps the stored id when the natural key already exists.
Result<int64_t> upsert_ad_search_term_row(AppState& state, std::string_view id,
                                          const AdSearchTermInput& input);
// Descending spend; all stores when store_id is absent.
Result<std::vector<AdSearchTerm>> query_ad_search_terms(AppState& state,
                                                        const std::optional<std::string>& store_id);
// Written in status "draft".
Result<void> insert_ad_change_plan_row(AppState& state, std::string_view id,
                                       const AdChangePlanInput& input);
// Newest first; each filter is left out when absent.
Result<std::vector<AdChangePlan>> query_ad_change_plans(AppState& state,
                                                        const std::optional<std::string>& store_id,
                                                        const std::optional<std::string>& status);
// NotFound for an unknown id, InvalidInput when the plan is in another status.
Result<AdChangePlan> load_ad_change_plan_in_status(AppState& state, std::string_view id,
                                                   std::string_view required_status);
// An absent approver keeps the stored one; checks no current status.
Result<bool> update_ad_change_plan_status(AppState& state, std::string_view id,
                                          std::string_view status,
                                          const std::optional<std::string>& approver);
Result<int64_t> count_applied_ad_change_plans_today(AppState& state, std::string_view store_id);
Result<void> mark_ad_change_plan_applied(AppState& state, std::string_view id);
// The twelve ad_change_plan columns in record order.
AdChangePlan row_to_ad_change_plan(const database::Row& row);

// ---- command logic ----

// Answers the id made for this call (not stored when the row existed).
Result<std::string> upsert_ad_search_term(AppState& state, const AdSearchTermInput& input);
// At most one suggestion per term, in the order of `terms`.
std::vector<AdSuggestion> suggest(const std::vector<AdSearchTerm>& terms, double acos_target);
Result<std::vector<AdSuggestion>> ppc_suggestions(AppState& state,
                                                  const std::optional<std::string>& store_id,
                                                  double acos_target);
Result<std::string> create_ad_change_plan(AppState& state, const AdChangePlanInput& input);
Result<void> approve_ad_change_plan(AppState& state, std::string_view id,
                                    const std::string& approver);
Result<void> reject_ad_change_plan(AppState& state, std::string_view id,
                                   const std::string& approver);
Result<void> apply_ad_change_plan(AppState& state, std::string_view id);
Result<void> rollback_ad_change_plan(AppState& state, std::string_view id);

}  // namespace velstrand::services::ads
