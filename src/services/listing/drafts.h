// Listing drafts: product facts, the listing texts written by a model or by
// the user, their compliance result, and the draft's status
// (draft/generated -> confirmed -> applied).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::listing {

struct ListingDraftInput {
  std::optional<std::string> id;
  std::string storeId;
  std::string productName;
  std::string targetLocale;
  std::optional<std::string> competitorAsins;
  std::optional<std::string> sellingPoints;
  std::optional<std::string> targetKeywords;
  std::optional<std::string> genTitle;
  std::optional<std::string> genBullets;
  std::optional<std::string> genSearchTerms;
  std::optional<std::string> genDescription;

  static ListingDraftInput read(const Json& value);  // defined by the command module
};

struct ListingDraft {
  std::string id;
  std::string storeId;
  std::string productName;
  std::string targetLocale;
  std::optional<std::string> competitorAsins;
  std::optional<std::string> sellingPoints;
  std::optional<std::string> targetKeywords;
  std::optional<std::string> genTitle;
  std::optional<std::string> genBullets;
  std::optional<std::string> genSearchTerms;
  std::optional<std::string> genDescription;
  std::optional<std::string> complianceJson;
  std::string status;
  std::optional<std::string> modelUsed;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const ListingDraft& d);

// Each takes the connection lock for its own statement: call without it.
Result<std::string> upsert_listing_draft_row(AppState& state, const ListingDraftInput& input);
Result<std::optional<ListingDraft>> query_listing_draft_by_id(AppState& state, std::string_view id);
Result<std::vector<ListingDraft>> list_listing_drafts(AppState& state,
                                                      const std::optional<std::string>& store_id);
Result<void> update_listing_draft_status(AppState& state, std::string_view id,
                                         std::string_view status);

Result<void> confirm_listing_draft(AppState& state, std::string_view id);
Result<void> apply_listing_draft(AppState& state, std::string_view id);

}  // namespace velstrand::services::listing
