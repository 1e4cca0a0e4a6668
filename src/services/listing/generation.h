// Listing generation: product facts in, a listing written by the default
// chat model out, stored as a "generated" draft with its compliance result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"
#include "services/listing/drafts.h"
#include "state/app_state.h"

namespace velstrand::services::listing {

// The listing as the model wrote it.
struct GenListing {
  std::string title;
  std::vector<std::string> bullets;
  std::optional<std::string> search_terms;
  std::optional<std::string> description;
};

extern const std::string_view kListingSystemPrompt;

std::string build_listing_user_prompt(const ListingDraftInput& input);

// Strips white space and a surrounding code fence from a model reply.
std::string clean_model_reply(std::string_view reply);

// From the first "{" to the last "}", or the whole text.
std::string_view cut_json_object(std::string_view cleaned);

// The listing, or the reader's description of what is wrong with the text.
std::variant<GenListing, std::string> parse_gen_listing(std::string_view json_text);

// Takes the connection lock only around its own lookups and writes; the
// provider request runs without it.
Result<ListingDraft> generate_listing(AppState& state, const ListingDraftInput& input);

}  // namespace velstrand::services::listing
