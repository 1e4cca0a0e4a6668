// VAT records and the VAT summary.
#include "commands/modules.h"
#include "services/tax.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace tax = services::tax;

void register_tax_commands(CommandTable& t) {
  t.add("list_tax", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(tax::query_tax_records(c.state(), store_id));
  });
  t.add("tax_summary", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    // Basis is optional plain text. It is neither checked against a list nor given a default here,
    // so tax_summary has to interpret both a missing and an unknown value.
    auto basis = c.opt_text("basis");
    return answer(tax::tax_summary(c.state(), store_id, basis));
  });
  t.add("upsert_tax", [](const Call& c) {
    // The record is read before any state is passed on.
    auto input = c.record<tax::TaxRecordInput>();
    return answer(tax::upsert_tax(c.state(), input));
  });
}

}  // namespace velstrand::commands
