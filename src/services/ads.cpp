/*
 * Turns JSON input into rows, stores and reads them through SQLite statements, and builds two
 * features on top: suggestions computed from search-term figures, and a change-plan workflow. The
 * statement functions each lock the connection for their own duration, while the command functions
 * below them check input or status first and then call them one after another without holding the
 * lock themselves. A plan starts as draft, becomes approved or rejected, and an approved one can
 * become applied and then rolled_back. Each of these moves first loads the plan in the status it
 * must leave.
 */
#include "services/ads.h"

#include <charconv>

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::ads {

using database::Row;
using record::RecordReader;

namespace {

// The column order is a contract with row_to_search_term, which reads by position. The FROM clause
// is left to the caller.
constexpr const char* kTermColumns =
    "SELECT id, store_id, campaign, ad_group, search_term, impressions, clicks, spend, sales, "
    "orders, acos, report_date";

// Same positional contract, here with row_to_ad_change_plan. Both the list query and the lookup by
// id build on this text, so a column added here reaches both.
constexpr const char* kPlanColumns =
    "SELECT id, store_id, plan_type, target, current_value, proposed_value, reason, "
    "simulated_impact, status, approver, created_at, applied_at";

// The nearest decimal with `digits` places; exact ties go to the even digit.
std::string fixed(double value, int digits) {
  // The largest double has 309 digits before the point, so with a sign, the point and two decimals
  // it needs 313 characters and fits. A much larger digits argument would need a larger buffer.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  // A value that does not fit yields an empty string, so a suggestion text would lose its number
  // but still be built.
  if (ec != std::errc()) return "";
  return std::string(buf, end);
}

// Index n is the nth name in kTermColumns, counted from zero: 4 is search_term and 10 is acos.
// Moving a column means changing both places and the member order of AdSearchTerm, since the
// braces fill members in sequence.
AdSearchTerm row_to_search_term(const Row& r) {
  return AdSearchTerm{r.text(0), r.text(1),  r.opt_text(2),  r.opt_text(3),
                      r.text(4), r.int64(5), r.int64(6),     r.real(7),
                      r.real(8), r.int64(9), r.opt_real(10), r.opt_text(11)};
}

}  // namespace

// Keys are camelCase, while the table columns are snake_case. The shared fields use the same keys
// that AdSearchTermInput::read accepts.
void to_json(Json& j, const AdSearchTerm& t) {
  j = Json{{"id", t.id},
           {"storeId", t.storeId},
           {"campaign", t.campaign},
           {"adGroup", t.adGroup},
           {"searchTerm", t.searchTerm},
           {"impressions", t.impressions},
           {"clicks", t.clicks},
           {"spend", t.spend},
           {"sales", t.sales},
           {"orders", t.orders},
           {"acos", t.acos},
           {"reportDate", t.reportDate}};
}

void to_json(Json& j, const AdSuggestion& s) {
  j = Json{
      {"searchTerm", s.searchTerm}, {"kind", s.kind}, {"reason", s.reason}, {"metric", s.metric}};
}

void to_json(Json& j, const AdChangePlan& p) {
  j = Json{{"id", p.id},
           {"storeId", p.storeId},
           {"planType", p.planType},
           {"target", p.target},
           {"currentValue", p.currentValue},
           {"proposedValue", p.proposedValue},
           {"reason", p.reason},
           {"simulatedImpact", p.simulatedImpact},
           {"status", p.status},
           {"approver", p.approver},
           {"createdAt", p.createdAt},
           {"appliedAt", p.appliedAt}};
}

// There is no acos key, because the ratio is worked out from spend and sales when the row is
// written. Counts and amounts go through the or_zero readers, whereas storeId and searchTerm use
// the plain text reader and are tested for blanks later, in upsert_ad_search_term.
AdSearchTermInput AdSearchTermInput::read(const Json& v) {
  RecordReader r(v, "AdSearchTermInput",
                 {"storeId", "campaign", "adGroup", "searchTerm", "impressions", "clicks", "spend",
                  "sales", "orders", "reportDate"});
  AdSearchTermInput in;
  in.storeId = r.text("storeId");
  in.campaign = r.opt_text("campaign");
  in.adGroup = r.opt_text("adGroup");
  in.searchTerm = r.text("searchTerm");
  in.impressions = r.integer_or_zero("impressions");
  in.clicks = r.integer_or_zero("clicks");
  in.spend = r.number_or_zero("spend");
  in.sales = r.number_or_zero("sales");
  in.orders = r.integer_or_zero("orders");
  in.reportDate = r.opt_text("reportDate");
  return in;
}

// Status, approver and the timestamps are not read from the caller; they are set by the insert,
// the table or the later workflow steps.
AdChangePlanInput AdChangePlanInput::read(const Json& v) {
  RecordReader r(v, "AdChangePlanInput",
                 {"storeId", "planType", "target", "currentValue", "proposedValue", "reason",
                  "simulatedImpact"});
  AdChangePlanInput in;
  in.storeId = r.text("storeId");
  in.planType = r.text("planType");
  in.target = r.text("target");
  in.currentValue = r.opt_text("currentValue");
  in.proposedValue = r.opt_text("proposedValue");
  in.reason = r.opt_text("reason");
  in.simulatedImpact = r.opt_text("simulatedImpact");
  return in;
}

// ---- statements ----

Result<int64_t> upsert_ad_search_term_row(AppState& state, std::string_view id,
                                          const AdSearchTermInput& in) {
  // Not-a-number sales fail the comparison as well.
  std::optional<double> acos;
  // Spend 12 on sales 40 gives 0.3, a fraction and not a percentage. With zero sales the value
  // stays absent, which avoids the division and keeps the term out of both ratio rules in suggest.
  if (in.sales > 0) acos = in.spend / in.sales;
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // SQLite accepts this conflict target only if a unique constraint or index covers these five
  // columns. On a conflict the new figures replace the old ones instead of being added to them,
  // and acos is replaced along with them, so a ratio stored earlier is cleared when sales drop to
  // zero.
  return conn->execute(
      "INSERT INTO ad_search_term (id, store_id, campaign, ad_group, search_term, impressions, "
      "clicks, spend, sales, orders, acos, report_date) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
      "ON CONFLICT(store_id, campaign, ad_group, search_term, report_date) DO UPDATE SET "
      "impressions = excluded.impressions, clicks = excluded.clicks, spend = excluded.spend, "
      "sales = excluded.sales, orders = excluded.orders, acos = excluded.acos",
      id, in.storeId, in.campaign, in.adGroup, in.searchTerm, in.impressions, in.clicks, in.spend,
      in.sales, in.orders, acos, in.reportDate);
}

Result<std::vector<AdSearchTerm>> query_ad_search_terms(
    AppState& state, const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, std::string(kTermColumns) + " FROM ad_search_term", "spend DESC",
                        row_to_search_term, store_id);
}

Result<void> insert_ad_change_plan_row(AppState& state, std::string_view id,
                                       const AdChangePlanInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The initial status is fixed in the SQL, so a caller cannot create a plan that skips approval.
  // Approver, created_at and applied_at are not named and take whatever the table defines for
  // them.
  VL_TRY(
      conn->execute("INSERT INTO ad_change_plan (id, store_id, plan_type, target, current_value, "
                    "proposed_value, reason, simulated_impact, status) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'draft')",
                    id, in.storeId, in.planType, in.target, in.currentValue, in.proposedValue,
                    in.reason, in.simulatedImpact));
  return Ok();
}

// Positions follow kPlanColumns: 8 is status, 9 approver and 11 applied_at, which is optional
// because a plan has no such time before it is applied.
AdChangePlan row_to_ad_change_plan(const Row& r) {
  return AdChangePlan{r.text(0),     r.text(1),     r.text(2),     r.text(3),
                      r.opt_text(4), r.opt_text(5), r.opt_text(6), r.opt_text(7),
                      r.text(8),     r.opt_text(9), r.text(10),    r.opt_text(11)};
}

Result<std::vector<AdChangePlan>> query_ad_change_plans(AppState& state,
                                                        const std::optional<std::string>& store_id,
                                                        const std::optional<std::string>& status) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, std::string(kPlanColumns) + " FROM ad_change_plan",
                        "created_at DESC", row_to_ad_change_plan, store_id, status);
}

Result<AdChangePlan> load_ad_change_plan_in_status(AppState& state, std::string_view id,
                                                   std::string_view required_status) {
  // Declared outside the block so that the plan outlives the connection, which goes out of scope
  // before the checks below run.
  std::optional<AdChangePlan> plan;
  {
    VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
    VL_ASSIGN_OR_RETURN(
        plan, conn->query_optional(std::string(kPlanColumns) + " FROM ad_change_plan WHERE id=?1",
                                   row_to_ad_change_plan, id));
  }
  if (!plan) return AppError::not_found("变更计划 " + std::string(id) + " 不存在");
  // This is the gate for the workflow. Approving a plan that is already applied, for example, ends
  // here with a message naming both the current status and the required draft.
  if (plan->status != required_status) {
    return AppError::invalid_input("计划当前状态 " + plan->status + "，非法状态流转（需 " +
                                   std::string(required_status) + "）");
  }
  return std::move(*plan);
}

// Writes whatever status it is given, so callers run load_ad_change_plan_in_status first. It
// leaves applied_at alone; moving to applied goes through mark_ad_change_plan_applied instead. The
// result is false when no row has the id.
Result<bool> update_ad_change_plan_status(AppState& state, std::string_view id,
                                          std::string_view status,
                                          const std::optional<std::string>& approver) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(
      int64_t changed,
      conn->execute("UPDATE ad_change_plan SET status=?2, approver=COALESCE(?3, approver) "
                    "WHERE id=?1",
                    id, status, approver));
  return changed > 0;
}

// Both sides of the date comparison are local, because mark_ad_change_plan_applied stores local
// time. Writing UTC there would shift plans near midnight into the wrong day. Only rows whose
// status is still applied are counted.
Result<int64_t> count_applied_ad_change_plans_today(AppState& state, std::string_view store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_row(
      "SELECT COUNT(*) FROM ad_change_plan WHERE store_id=?1 AND status='applied' "
      "AND date(applied_at)=date('now','localtime')",
      [](const Row& r) { return r.int64(0); }, store_id);
}

// Sets status and time in one statement, so no reader sees an applied plan without its time. It
// checks neither the current status nor the daily cap; apply_ad_change_plan does both beforehand.
Result<void> mark_ad_change_plan_applied(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute(
      "UPDATE ad_change_plan SET status='applied', applied_at=datetime('now','localtime') "
      "WHERE id=?1",
      id));
  return Ok();
}

// ---- command logic ----

Result<std::string> upsert_ad_search_term(AppState& state, const AdSearchTermInput& input) {
  // Blank keys are refused before an id is made or the database is touched.
  if (text::is_blank(input.storeId) || text::is_blank(input.searchTerm)) {
    return AppError::invalid_input("store_id / search_term 不能为空");
  }
  std::string id = text::new_uuid();
  VL_TRY(upsert_ad_search_term_row(state, id, input));
  return id;
}

// Rules are tried in order and the first match wins. With a target of 0.5 the bounds are 0.75 and
// 0.35: spend 12 on sales 15 is 0.8 and gives bid_down, while spend 3 on sales 10 is 0.3 and gives
// harvest if there are at least three orders. A ratio between the bounds gives nothing.
std::vector<AdSuggestion> suggest(const std::vector<AdSearchTerm>& terms, double acos_target) {
  const double bid_down_above = 1.5 * acos_target;
  const double harvest_below = 0.7 * acos_target;
  std::vector<AdSuggestion> out;
  for (const auto& t : terms) {
    // Tested first because a term without orders usually has no acos, and the rules below need
    // one. Spend of exactly 5 qualifies.
    if (t.spend >= 5.0 && t.orders == 0) {
      out.push_back(
          {t.searchTerm, "negate", "花费 $" + fixed(t.spend, 2) + " 且 0 出单，建议否定", t.spend});
    } else if (t.acos && *t.acos > bid_down_above) {
      // The ratio is multiplied by 100 for the text only; metric keeps the unrounded fraction.
      out.push_back({t.searchTerm, "bid_down",
                     "ACOS " + fixed(*t.acos * 100, 1) + "% 超目标 " + fixed(acos_target * 100, 1) +
                         "%，建议降价",
                     *t.acos});
    } else if (t.acos && *t.acos < harvest_below && t.orders >= 3) {
      out.push_back({t.searchTerm, "harvest",
                     "出单 " + std::to_string(t.orders) + " 且 ACOS " + fixed(*t.acos * 100, 1) +
                         "% 低，建议收割/加价",
                     *t.acos});
    }
  }
  return out;
}

Result<std::vector<AdSuggestion>> ppc_suggestions(AppState& state,
                                                  const std::optional<std::string>& store_id,
                                                  double acos_target) {
  VL_ASSIGN_OR_RETURN(auto terms, query_ad_search_terms(state, store_id));
  // Terms arrive by descending spend and suggest keeps their order, so the costliest terms come
  // first.
  return suggest(terms, acos_target);
}

// Only the store and the target are tested for blanks. The id is returned only once the insert has
// succeeded.
Result<std::string> create_ad_change_plan(AppState& state, const AdChangePlanInput& input) {
  if (text::is_blank(input.storeId) || text::is_blank(input.target)) {
    return AppError::invalid_input("store_id / target 不能为空");
  }
  std::string id = text::new_uuid();
  VL_TRY(insert_ad_change_plan_row(state, id, input));
  return id;
}

Result<void> approve_ad_change_plan(AppState& state, std::string_view id,
                                    const std::string& approver) {
  // The loaded plan itself is not needed; the call serves to stop on an unknown id or a plan that
  // has left draft.
  VL_TRY(load_ad_change_plan_in_status(state, id, "draft"));
  VL_TRY(update_ad_change_plan_status(state, id, "approved", approver));
  return Ok();
}

Result<void> reject_ad_change_plan(AppState& state, std::string_view id,
                                   const std::string& approver) {
  // Same gate as approval, so an approved plan can no longer be rejected. The person rejecting is
  // stored in the approver column.
  VL_TRY(load_ad_change_plan_in_status(state, id, "draft"));
  VL_TRY(update_ad_change_plan_status(state, id, "rejected", approver));
  return Ok();
}

Result<void> apply_ad_change_plan(AppState& state, std::string_view id) {
  // The status is checked before the cap, so a plan that is not approved reports that reason even
  // on a full day. The plan also supplies the store whose count matters.
  VL_ASSIGN_OR_RETURN(auto plan, load_ad_change_plan_in_status(state, id, "approved"));
  VL_ASSIGN_OR_RETURN(int64_t applied_today,
                      count_applied_ad_change_plans_today(state, plan.storeId));
  // With 49 plans applied today this one passes as the fiftieth; with 50 it is refused and stays
  // approved, so it can be applied on a later day.
  if (applied_today >= kDailyApplyCap) {
    return AppError::invalid_input("已达每日变更上限（" + std::to_string(kDailyApplyCap) +
                                   "），请明日再试或人工核查");
  }
  return mark_ad_change_plan_applied(state, id);
}

Result<void> rollback_ad_change_plan(AppState& state, std::string_view id) {
  // Only applied plans can be rolled back. The update changes the status and keeps applied_at, so
  // the record still shows when the plan took effect.
  VL_TRY(load_ad_change_plan_in_status(state, id, "applied"));
  // No approver: the one who approved stays on record.
  VL_TRY(update_ad_change_plan_status(state, id, "rolled_back", std::nullopt));
  return Ok();
}

}  // namespace velstrand::services::ads
