// Reimbursement claims and their status changes.
#include "commands/modules.h"
#include "services/claims.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace claims = services::claims;

// Handlers turn arguments into typed values first and touch the claims service only when all of
// them were readable, so a malformed call changes no claim. Whether a status change is allowed is
// left to the service, whose error comes back through answer.
void register_claim_commands(CommandTable& t) {
  t.add("create_claim", [](const Call& c) {
    // Reads the record under the default key "input", not from the top-level object.
    auto input = c.record<claims::ReimbursementClaimInput>();
    return answer(claims::insert_claim_row(c.state(), input));
  });
  t.add("list_claims", [](const Call& c) {
    // Both filters are optional and reach the service separately, as nullopt when absent.
    auto store_id = c.opt_text("storeId");
    auto status = c.opt_text("status");
    return answer(claims::list_claims(c.state(), store_id, status));
  });
  t.add("file_claim", [](const Call& c) {
    auto id = c.text("id");
    auto case_number = c.opt_text("caseNumber");
    return answer(claims::file_claim(c.state(), id, case_number));
  });
  t.add("approve_claim", [](const Call& c) {
    auto id = c.text("id");
    return answer(claims::approve_claim(c.state(), id));
  });
  t.add("reimburse_claim", [](const Call& c) {
    auto id = c.text("id");
    return answer(claims::reimburse_claim(c.state(), id));
  });
  t.add("reject_claim", [](const Call& c) {
    auto id = c.text("id");
    return answer(claims::reject_claim(c.state(), id));
  });
}

}  // namespace velstrand::commands
