// Access tokens for AI assistants.
#include "commands/modules.h"
#include "services/tokens.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace tokens = services::tokens;

void register_token_commands(CommandTable& t) {
  // The capability list depends on neither arguments nor state, so the Call is ignored and success
  // is fixed.
  t.add("list_mcp_capabilities", [](const Call&) -> Answer {
    return {true, Json(tokens::list_capabilities())};
  });
  t.add("list_mcp_tokens", [](const Call& c) { return answer(tokens::list_tokens(c.state())); });
  t.add("issue_mcp_token", [](const Call& c) {
    auto name = c.text("name");
    // Capabilities must be given, while storeScope may be left out. The optional is passed on
    // unchanged, so issue_token decides what a missing scope means.
    auto capabilities = c.text_list("capabilities");
    auto store_scope = c.opt_text_list("storeScope");
    return answer(tokens::issue_token(c.state(), name, capabilities, store_scope));
  });
  t.add("revoke_mcp_token", [](const Call& c) {
    auto id = c.text("id");
    return answer(tokens::revoke_token(c.state(), id));
  });
  t.add("mcp_audit_count", [](const Call& c) { return answer(tokens::audit_count(c.state())); });
}

}  // namespace velstrand::commands
