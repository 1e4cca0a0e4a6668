// The command modules; each adds its commands to the table. One line per
// module here and in registry.cpp.
#pragma once

#include "commands/dispatch.h"

namespace velstrand::commands {

// Each function only inserts handlers into the table it is given and runs none of them. Names are
// shared across modules: if two add the same one, the module registered later wins without an
// error. The table has no lock, so registration must be finished before other threads look up
// commands.
void register_settings_commands(CommandTable& table);
void register_store_commands(CommandTable& table);
void register_product_commands(CommandTable& table);
void register_profit_commands(CommandTable& table);
void register_inventory_commands(CommandTable& table);
void register_customer_commands(CommandTable& table);
void register_research_commands(CommandTable& table);
void register_ads_commands(CommandTable& table);
void register_tax_commands(CommandTable& table);
void register_alert_commands(CommandTable& table);
void register_claim_commands(CommandTable& table);
void register_return_commands(CommandTable& table);
void register_backup_commands(CommandTable& table);
void register_token_commands(CommandTable& table);
void register_demo_commands(CommandTable& table);
void register_provider_commands(CommandTable& table);
// Both commands of this module are Async and so answer from a worker thread.
void register_connection_test_commands(CommandTable& table);
void register_listing_commands(CommandTable& table);

}  // namespace velstrand::commands
