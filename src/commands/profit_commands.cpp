// Product costs, the profit formula and the dashboard.
#include "commands/modules.h"
#include "services/profit.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace profit = services::profit;

// Every handler here is a lambda without captures: what it needs comes in through the Call, so the
// table can be filled before any application state exists.
void register_profit_commands(CommandTable& t) {
  t.add("import_product_costs", [](const Call& c) {
    auto store_id = c.text("storeId");
    auto csv_text = c.text("csvText");
    return answer(profit::import_product_costs(c.state(), store_id, csv_text));
  });
  t.add("list_product_costs", [](const Call& c) {
    auto store_id = c.text("storeId");
    return answer(profit::list_product_costs(c.state(), store_id));
  });
  t.add("compute_profit", [](const Call& c) {
    auto input = c.record<profit::ProfitInput>();
    return answer(profit::compute_profit(c.state(), input));
  });
  t.add("get_active_formula",
        [](const Call& c) { return answer(profit::query_active_formula(c.state())); });
  t.add("dashboard_summary",
        [](const Call& c) { return answer(profit::dashboard_summary(c.state())); });
  t.add("store_overview", [](const Call& c) {
    // One row per store: written straight into the answer's text.
    JsonTextWriter w;
    // The array is opened and closed outside the callback, so a run with no stores still gives a
    // valid empty array.
    w.begin_array();
    // The callback holds w by reference and appends to it while the service walks the stores, so w
    // must stay alive until this call returns.
    auto done =
        profit::for_each_store_overview_row(c.state(), [&w](const profit::StoreOverviewRow& r) {
          // Members appear in the answer in exactly this order.
          w.begin_object();
          w.member("storeId", r.storeId);
          w.member("displayName", r.displayName);
          w.member("countryCode", r.countryCode);
          w.member("marketplaceName", r.marketplaceName);
          w.member("groupName", r.groupName);
          w.member("status", r.status);
          w.member("settlementTotal", r.settlementTotal);
          w.member("netProfit", r.netProfit);
          w.member("acos", r.acos);
          w.end_object();
        });
    // A failure can come after some rows were written; leaving here drops that half-built array
    // with w.
    if (!done.ok()) return reject(done.error());
    w.end_array();
    // The text is already JSON, so the Answer is built directly.
    return Answer{true, w.take()};
  });
  t.add("get_sync_freshness", [](const Call& c) {
    auto job_type = c.text("jobType");
    return answer(profit::get_sync_freshness(c.state(), job_type));
  });
}

}  // namespace velstrand::commands
