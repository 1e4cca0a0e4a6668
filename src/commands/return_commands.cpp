// Return records and per-SKU return statistics.
#include "commands/modules.h"
#include "services/returns.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace returns = services::returns;

void register_return_commands(CommandTable& t) {
  t.add("list_returns", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(returns::query_return_records(c.state(), store_id));
  });
  t.add("return_stats", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    // Neither the store nor the threshold is required. No default threshold is chosen here, so
    // return_stats receives the optional itself and has to handle an absent one.
    auto threshold = c.opt_number("threshold");
    return answer(returns::return_stats(c.state(), store_id, threshold));
  });
  t.add("upsert_return", [](const Call& c) {
    // Reading the record comes first, so the service gets a typed input, not JSON.
    auto input = c.record<returns::ReturnRecordInput>();
    return answer(returns::upsert_return(c.state(), input));
  });
}

}  // namespace velstrand::commands
