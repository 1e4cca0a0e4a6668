// Keyword research and product candidates; no page calls these, only a
// direct caller.
#include "commands/modules.h"
#include "services/research.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace research = services::research;

void register_research_commands(CommandTable& t) {
  t.add("upsert_keyword", [](const Call& c) {
    // The record is read in full before the service is called, so a record that cannot be read
    // leaves the state untouched.
    auto input = c.record<research::KeywordInput>();
    return answer(research::upsert_keyword(c.state(), input));
  });
  t.add("rank_keywords", [](const Call& c) {
    // The store is optional, and its value goes on as read: no default store is filled in here.
    auto store_id = c.opt_text("storeId");
    return answer(research::rank_keywords(c.state(), store_id));
  });
  t.add("save_product_candidate", [](const Call& c) {
    auto input = c.record<research::ProductCandidateInput>();
    return answer(research::save_product_candidate(c.state(), input));
  });
  t.add("rank_product_candidates", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(research::rank_product_candidates(c.state(), store_id));
  });
  t.add("set_candidate_status", [](const Call& c) {
    auto id = c.text("id");
    // Status is read as plain text with no list of permitted values at this level, unlike the role
    // in the settings commands.
    auto status = c.text("status");
    return answer(research::set_candidate_status(c.state(), id, status));
  });
}

}  // namespace velstrand::commands
