// Product research of all stores: keyword research rows and product
// candidates, each ranked by its own score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::research {

// One stored row. keyword_from_row fills it by position, so the order of the members is part of
// the contract.
struct KeywordResearch {
  std::string id;
  std::string storeId;
  std::string keyword;
  std::string marketplace;
  int64_t searchVolume = 0;
  // Expected as a fraction from 0 to 1, like relevance. Values outside are stored as given and
  // limited only when the score is computed.
  double competition = 0;
  double relevance = 0;
  std::optional<double> cpc;
  std::string source;
  std::string createdAt;
};
void to_json(Json& j, const KeywordResearch& k);

// Built for each ranking and not stored; in JSON the score appears among the members of the row.
struct RankedKeyword {
  KeywordResearch row;
  double score = 0;
};
void to_json(Json& j, const RankedKeyword& k);

// Filled by position in candidate_from_row, so members may not be reordered on their own.
struct ProductCandidate {
  std::string id;
  std::string storeId;
  std::string title;
  std::optional<std::string> asin;
  std::optional<std::string> category;
  std::string marketplace;
  double price = 0;
  int64_t estMonthlySales = 0;
  int64_t competitionCount = 0;
  double reviewAvg = 0;
  int64_t reviewCount = 0;
  // A fraction, not a percentage: 0.4 stands for 40 %, and anything above 1 scores the same as 1.
  double estMargin = 0;
  std::string source;
  std::string status;
  std::optional<std::string> note;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const ProductCandidate& c);

struct RankedCandidate {
  ProductCandidate row;
  double score = 0;
};
void to_json(Json& j, const RankedCandidate& c);

// Has no id, because a keyword is recognised by its store, text and marketplace.
struct KeywordInput {
  std::string storeId;
  std::string keyword;
  std::string marketplace;
  int64_t searchVolume = 0;
  double competition = 0;
  double relevance = 0;
  std::optional<double> cpc;
  // Stored as "manual" when empty.
  std::optional<std::string> source;

  static KeywordInput read(const Json& v);
};

struct ProductCandidateInput {
  // Empty for a new candidate; otherwise the row to overwrite.
  std::optional<std::string> id;
  std::string storeId;
  std::string title;
  std::optional<std::string> asin;
  std::optional<std::string> category;
  std::string marketplace;
  double price = 0;
  int64_t estMonthlySales = 0;
  int64_t competitionCount = 0;
  double reviewAvg = 0;
  int64_t reviewCount = 0;
  double estMargin = 0;
  std::optional<std::string> source;
  std::optional<std::string> note;

  static ProductCandidateInput read(const Json& v);
};

// The complete set that set_candidate_status accepts, compared exactly.
inline constexpr std::string_view kCandidateStatuses[] = {"candidate", "shortlist", "selected",
                                                          "rejected"};

// Scores from 0 to 100 with at most two decimals.
double keyword_score(const KeywordResearch& k);
double candidate_score(const ProductCandidate& c);

// Statements. Each takes the connection lock for its one statement; none
// validates its input.
// On an existing (store, keyword, marketplace) the row keeps its first id.
Result<void> upsert_keyword_row(AppState& state, std::string_view id, const KeywordInput& input);
// Highest search volume first.
Result<std::vector<KeywordResearch>> query_keyword_research(
    AppState& state, const std::optional<std::string>& store_id);
Result<void> upsert_product_candidate_row(AppState& state, std::string_view id,
                                          const ProductCandidateInput& input);
// Most recently updated first, which rank_product_candidates keeps for equal scores.
Result<std::vector<ProductCandidate>> query_product_candidates(
    AppState& state, const std::optional<std::string>& store_id);
// Answers the number of rows changed, 0 for an unknown id, and leaves it to the caller to treat
// that as an error.
Result<int64_t> update_product_candidate_status(AppState& state, std::string_view id,
                                                std::string_view status);

// Command logic.
// Answers a fresh id even when an existing row was updated under its old one.
Result<std::string> upsert_keyword(AppState& state, const KeywordInput& input);
Result<std::vector<RankedKeyword>> rank_keywords(AppState& state,
                                                 const std::optional<std::string>& store_id);
// Needs a store id and a title that are not blank. Answers the id the candidate is stored under,
// also after an update.
Result<std::string> save_product_candidate(AppState& state, const ProductCandidateInput& input);
Result<std::vector<RankedCandidate>> rank_product_candidates(
    AppState& state, const std::optional<std::string>& store_id);
// Fails with invalid_input for a status outside the list and with not_found for an unknown id.
Result<void> set_candidate_status(AppState& state, std::string_view id, std::string_view status);

}  // namespace velstrand::services::research
