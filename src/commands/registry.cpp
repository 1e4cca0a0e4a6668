/*
 * Collects the commands of every register function called here into one table, built on first
 * request and shared read-only afterwards.
 */
#include "commands/modules.h"

namespace velstrand::commands {

const CommandTable& command_table() {
  // C++ runs this initialiser once, even when several threads make the first call together; const
  // then rules out later additions.
  static const CommandTable table = [] {
    CommandTable t;
    register_settings_commands(t);
    register_store_commands(t);
    register_product_commands(t);
    register_profit_commands(t);
    register_inventory_commands(t);
    register_customer_commands(t);
    register_research_commands(t);
    register_ads_commands(t);
    register_tax_commands(t);
    register_alert_commands(t);
    register_claim_commands(t);
    register_return_commands(t);
    register_backup_commands(t);
    register_token_commands(t);
    register_demo_commands(t);
    register_provider_commands(t);
    register_connection_test_commands(t);
    register_listing_commands(t);
    return t;
  }();
  return table;
}

}  // namespace velstrand::commands
