// Inventory and replenishment plans.
#include "commands/modules.h"
#include "services/inventory.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace inventory = services::inventory;

// Handlers read their keys, call the inventory service and convert its Result; both list commands
// accept a missing storeId and pass it on as nullopt.
void register_inventory_commands(CommandTable& t) {
  t.add("list_inventory", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(inventory::query_inventory_items(c.state(), store_id));
  });
  t.add("replenishment_plans", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(inventory::replenishment_plans(c.state(), store_id));
  });
  t.add("upsert_inventory", [](const Call& c) {
    // The whole item is read before the service runs, so an unreadable field leaves the inventory
    // untouched.
    auto input = c.record<inventory::InventoryItemInput>();
    return answer(inventory::upsert_inventory(c.state(), input));
  });
}

}  // namespace velstrand::commands
