// Advertising: search terms, bid suggestions and change plans.
#include "commands/modules.h"
#include "services/ads.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace ads = services::ads;

// Handlers only unpack arguments, call the service with the shared state and wrap its result with
// answer(). Command and argument names are plain strings, so renaming one here breaks callers that
// still use the old name.
void register_ads_commands(CommandTable& t) {
  t.add("list_ad_search_terms", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(ads::query_ad_search_terms(c.state(), store_id));
  });
  t.add("upsert_ad_search_term", [](const Call& c) {
    auto input = c.record<ads::AdSearchTermInput>();
    return answer(ads::upsert_ad_search_term(c.state(), input));
  });
  t.add("ppc_suggestions", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    // Goes to the service as read; no range is applied at this layer.
    double acos_target = c.number("acosTarget");
    return answer(ads::ppc_suggestions(c.state(), store_id, acos_target));
  });
  t.add("create_ad_change_plan", [](const Call& c) {
    auto input = c.record<ads::AdChangePlanInput>();
    return answer(ads::create_ad_change_plan(c.state(), input));
  });
  t.add("list_ad_change_plans", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    // Store and status are separate optional filters, handed on even when absent so that the
    // service decides what that means.
    auto status = c.opt_text("status");
    return answer(ads::query_ad_change_plans(c.state(), store_id, status));
  });
  t.add("approve_ad_change_plan", [](const Call& c) {
    auto id = c.text("id");
    // Both values are text and passed by position, so swapping them could compile unnoticed.
    auto approver = c.text("approver");
    return answer(ads::approve_ad_change_plan(c.state(), id, approver));
  });
  t.add("reject_ad_change_plan", [](const Call& c) {
    auto id = c.text("id");
    auto approver = c.text("approver");
    return answer(ads::reject_ad_change_plan(c.state(), id, approver));
  });
  t.add("apply_ad_change_plan", [](const Call& c) {
    // Like rollback below, this takes just the plan's id; the changes themselves are not part of
    // the call.
    auto id = c.text("id");
    return answer(ads::apply_ad_change_plan(c.state(), id));
  });
  t.add("rollback_ad_change_plan", [](const Call& c) {
    auto id = c.text("id");
    return answer(ads::rollback_ad_change_plan(c.state(), id));
  });
}

}  // namespace velstrand::commands
