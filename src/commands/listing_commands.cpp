// Listing generation, the compliance check and listing drafts.
#include "commands/modules.h"
#include "services/listing/compliance.h"
#include "services/listing/drafts.h"
#include "services/listing/generation.h"
#include "state/app_state.h"

namespace velstrand::services::listing {

// Reached through Call::record, whose guard turns an ArgError thrown here into a rejection for the
// key "input". Only storeId, productName and targetLocale are read as required; the rest may be
// absent. The name list given to the reader has to match the members read below.
ListingDraftInput ListingDraftInput::read(const Json& value) {
  record::RecordReader r(
      value, "ListingDraftInput",
      {"id", "storeId", "productName", "targetLocale", "competitorAsins", "sellingPoints",
       "targetKeywords", "genTitle", "genBullets", "genSearchTerms", "genDescription"});
  ListingDraftInput in;
  in.id = r.opt_text("id");
  in.storeId = r.text("storeId");
  in.productName = r.text("productName");
  in.targetLocale = r.text("targetLocale");
  in.competitorAsins = r.opt_text("competitorAsins");
  in.sellingPoints = r.opt_text("sellingPoints");
  in.targetKeywords = r.opt_text("targetKeywords");
  in.genTitle = r.opt_text("genTitle");
  in.genBullets = r.opt_text("genBullets");
  in.genSearchTerms = r.opt_text("genSearchTerms");
  in.genDescription = r.opt_text("genDescription");
  return in;
}

// Title is the one field read as required.
ComplianceInput ComplianceInput::read(const Json& value) {
  record::RecordReader r(value, "ComplianceInput",
                         {"title", "bullets", "searchTerms", "targetKeywords", "targetLocale"});
  ComplianceInput in;
  in.title = r.text("title");
  // An absent list becomes an empty one, so the check sees no difference between bullets left out
  // and bullets given as an empty array.
  in.bullets = r.opt_text_list("bullets").value_or(std::vector<std::string>{});
  in.searchTerms = r.opt_text("searchTerms");
  in.targetKeywords = r.opt_text_list("targetKeywords").value_or(std::vector<std::string>{});
  in.targetLocale = r.opt_text("targetLocale");
  return in;
}

}  // namespace velstrand::services::listing

namespace velstrand::commands {

namespace listing = services::listing;

// Joins the listing services to the table; generation and saving read the same input record, so a
// change to ListingDraftInput::read affects both commands.
void register_listing_commands(CommandTable& t) {
  t.add(
      "generate_listing",
      [](const Call& c) {
        // Runs on a pool worker because of the Async mode below, so the dispatching thread is free
        // while generation goes on.
        auto input = c.record<listing::ListingDraftInput>();
        return answer(listing::generate_listing(c.state(), input));
      },
      Mode::Async);
  // The return type is spelled out because a braced list gives a lambda nothing to deduce from.
  // The evaluation returns a plain value, not a Result, so whatever it finds is sent as a success;
  // only bad arguments or an exception make the call fail.
  t.add("check_listing_compliance", [](const Call& c) -> Answer {
    auto input = c.record<listing::ComplianceInput>();
    return {true, Json(listing::evaluate_listing_compliance(input))};
  });
  t.add("save_listing_draft", [](const Call& c) {
    auto input = c.record<listing::ListingDraftInput>();
    return answer(listing::upsert_listing_draft_row(c.state(), input));
  });
  t.add("list_listing_drafts", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(listing::list_listing_drafts(c.state(), store_id));
  });
  t.add("confirm_listing_draft", [](const Call& c) {
    auto id = c.text("id");
    return answer(listing::confirm_listing_draft(c.state(), id));
  });
  t.add("apply_listing_draft", [](const Call& c) {
    auto id = c.text("id");
    return answer(listing::apply_listing_draft(c.state(), id));
  });
}

}  // namespace velstrand::commands
