/*
 * Stores keyword research rows and product candidates and ranks each kind by a score computed from
 * its own columns. Input passes from read to a save function, which checks the required texts and
 * settles the id, and then to a row function that runs one upsert. Ranking goes the other way: a
 * query loads the rows in a base order, by_score attaches the scores and sorts, and to_json writes
 * row and score as one flat object. Scores are not stored, so a changed formula applies to old
 * rows at the next ranking. The command functions take no lock themselves; the row functions they
 * call do.
 */
#include "services/research.h"

#include <algorithm>
#include <cmath>

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::research {

using database::Row;

namespace {

// keyword_from_row reads these by position, from 0 for id to 9 for created_at.
constexpr std::string_view kKeywordColumns =
    "SELECT id, store_id, keyword, marketplace, search_volume, competition, relevance, cpc, "
    "source, created_at FROM keyword_research";

constexpr std::string_view kCandidateColumns =
    "SELECT id, store_id, title, asin, category, marketplace, price, est_monthly_sales, "
    "competition_count, review_avg, review_count, est_margin, source, status, note, created_at, "
    "updated_at FROM product_candidate";

KeywordResearch keyword_from_row(const Row& r) {
  return KeywordResearch{r.text(0), r.text(1), r.text(2),     r.text(3), r.int64(4),
                         r.real(5), r.real(6), r.opt_real(7), r.text(8), r.text(9)};
}

// The numbers follow kCandidateColumns and the order of values follows the members of
// ProductCandidate. Neighbours of the same type, such as the counts at 8 and 10, would swap
// without a compile error.
ProductCandidate candidate_from_row(const Row& r) {
  return ProductCandidate{r.text(0),   r.text(1),  r.text(2),  r.opt_text(3), r.opt_text(4),
                          r.text(5),   r.real(6),  r.int64(7), r.int64(8),    r.real(9),
                          r.int64(10), r.real(11), r.text(12), r.text(13),    r.opt_text(14),
                          r.text(15),  r.text(16)};
}

// Keeps one extreme or negative input from pushing a score out of its range.
double clamp01(double x) {
  if (x < 0) x = 0;
  if (x > 1) x = 1;
  return x;
}

// Two decimals; std::round takes halves away from zero. The two
// multiplications by 100 stay separate steps, as the scores are defined.
double two_decimals(double raw) {
  // Turns a fraction into a percentage: 0.1234567 becomes 12.34567, then 1234.567, which rounds to
  // 1235 and gives 12.35.
  double hundredfold = raw * 100;
  return std::round(hundredfold * 100) / 100;
}

// The rows with their scores, highest first; equal scores keep the order of
// the query (search volume for keywords, update time for candidates).
template <class Ranked, class Record>
std::vector<Ranked> by_score(std::vector<Record> rows, double (*score)(const Record&)) {
  std::vector<Ranked> ranked;
  ranked.reserve(rows.size());
  for (auto& row : rows) {
    // The score is taken before the row is moved into the result; afterwards its strings would be
    // in a moved-from state.
    double s = score(row);
    ranked.push_back({std::move(row), s});
  }
  // The sort has to be stable, because scores are rounded and ties are common: several keywords
  // with zero relevance all score 0 and stay in order of search volume.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
  return ranked;
}

}  // namespace

void to_json(Json& j, const KeywordResearch& k) {
  j = Json{{"id", k.id},
           {"storeId", k.storeId},
           {"keyword", k.keyword},
           {"marketplace", k.marketplace},
           {"searchVolume", k.searchVolume},
           {"competition", k.competition},
           {"relevance", k.relevance},
           {"cpc", k.cpc},
           {"source", k.source},
           {"createdAt", k.createdAt}};
}

void to_json(Json& j, const RankedKeyword& k) {
  // The row must be written first: that call assigns the whole object and would wipe out a score
  // set before it. The result has score beside the row's own members, not nested.
  to_json(j, k.row);
  j["score"] = k.score;
}

void to_json(Json& j, const ProductCandidate& c) {
  j = Json{{"id", c.id},
           {"storeId", c.storeId},
           {"title", c.title},
           {"asin", c.asin},
           {"category", c.category},
           {"marketplace", c.marketplace},
           {"price", c.price},
           {"estMonthlySales", c.estMonthlySales},
           {"competitionCount", c.competitionCount},
           {"reviewAvg", c.reviewAvg},
           {"reviewCount", c.reviewCount},
           {"estMargin", c.estMargin},
           {"source", c.source},
           {"status", c.status},
           {"note", c.note},
           {"createdAt", c.createdAt},
           {"updatedAt", c.updatedAt}};
}

void to_json(Json& j, const RankedCandidate& c) {
  to_json(j, c.row);
  j["score"] = c.score;
}

// Each name read below also stands in the list given to the reader, so a new field goes in both.
// Blank texts are not rejected here but in upsert_keyword.
KeywordInput KeywordInput::read(const Json& v) {
  record::RecordReader r(v, "KeywordInput",
                         {"storeId", "keyword", "marketplace", "searchVolume", "competition",
                          "relevance", "cpc", "source"});
  KeywordInput in;
  in.storeId = r.text("storeId");
  in.keyword = r.text("keyword");
  in.marketplace = r.text("marketplace");
  in.searchVolume = r.integer_or_zero("searchVolume");
  in.competition = r.number_or_zero("competition");
  in.relevance = r.number_or_zero("relevance");
  in.cpc = r.opt_number("cpc");
  in.source = r.opt_text("source");
  return in;
}

// Status is not among the fields: saving a candidate cannot change it, and set_candidate_status is
// the way to do so.
ProductCandidateInput ProductCandidateInput::read(const Json& v) {
  record::RecordReader r(
      v, "ProductCandidateInput",
      {"id", "storeId", "title", "asin", "category", "marketplace", "price", "estMonthlySales",
       "competitionCount", "reviewAvg", "reviewCount", "estMargin", "source", "note"});
  ProductCandidateInput in;
  in.id = r.opt_text("id");
  in.storeId = r.text("storeId");
  in.title = r.text("title");
  in.asin = r.opt_text("asin");
  in.category = r.opt_text("category");
  in.marketplace = r.text("marketplace");
  in.price = r.number_or_zero("price");
  in.estMonthlySales = r.integer_or_zero("estMonthlySales");
  in.competitionCount = r.integer_or_zero("competitionCount");
  in.reviewAvg = r.number_or_zero("reviewAvg");
  in.reviewCount = r.integer_or_zero("reviewCount");
  in.estMargin = r.number_or_zero("estMargin");
  in.source = r.opt_text("source");
  in.note = r.opt_text("note");
  return in;
}

// The factors are multiplied, so one at its worst brings the score to 0, whatever the others are.
// A volume of 25000, relevance 0.8 and competition 0.25 give 0.5 * 0.8 * 0.75 = 0.3, a score of
// 30.
double keyword_score(const KeywordResearch& k) {
  // Volumes of 50000 and more all count as 1.
  double v = clamp01(static_cast<double>(k.searchVolume) / 50000.0);
  double r = clamp01(k.relevance);
  double c = clamp01(k.competition);
  double raw = (v * r) * (1 - c);
  return two_decimals(raw);
}

// A weighted sum whose weights add up to 1, so a weak part lowers the score without cancelling the
// rest. Sales of 1500, margin 0.4, 50 competitors and 1000 reviews give 0.12 + 0.2 + 0.1 + 0.05 =
// 0.47, a score of 47. Price and average review play no part.
double candidate_score(const ProductCandidate& c) {
  double d = clamp01(static_cast<double>(c.estMonthlySales) / 3000.0);
  double m = clamp01(c.estMargin);
  // Falls from 1 with no competitors to 0.5 at 50 and approaches 0 without reaching it. Negative
  // counts are raised to 0 first, since -50 would make the divisor zero.
  double cf = 1 / (1 + static_cast<double>(std::max<int64_t>(c.competitionCount, 0)) / 50.0);
  // The same curve, but slower: reviews halve this part only at 1000.
  double bf = 1 / (1 + static_cast<double>(std::max<int64_t>(c.reviewCount, 0)) / 1000.0);
  double raw = ((0.3 * m + 0.4 * d) + 0.2 * cf) + 0.1 * bf;
  return two_decimals(raw);
}

// The conflict target is the store, keyword and marketplace together, so a repeated keyword
// refreshes its figures in place. The id passed in is then dropped, and created_at keeps its first
// value.
Result<void> upsert_keyword_row(AppState& state, std::string_view id, const KeywordInput& input) {
  // The fallback applies to updates as well: saving without a source replaces a stored one with
  // "manual".
  std::string source = input.source.value_or("manual");
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute(
      "INSERT INTO keyword_research (id, store_id, keyword, marketplace, search_volume, "
      "competition, relevance, cpc, source) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9) "
      "ON CONFLICT(store_id, keyword, marketplace) DO UPDATE SET "
      "search_volume=excluded.search_volume, competition=excluded.competition, "
      "relevance=excluded.relevance, cpc=excluded.cpc, source=excluded.source",
      id, input.storeId, input.keyword, input.marketplace,
      static_cast<long long>(input.searchVolume), input.competition, input.relevance, input.cpc,
      source));
  return Ok();
}

// The descending volume set here is also the order of equal scores in rank_keywords.
Result<std::vector<KeywordResearch>> query_keyword_research(
    AppState& state, const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kKeywordColumns, "search_volume DESC", keyword_from_row, store_id);
}

Result<void> upsert_product_candidate_row(AppState& state, std::string_view id,
                                          const ProductCandidateInput& input) {
  std::string source = input.source.value_or("manual");
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // store_id, status and created_at stay as first saved.
  VL_TRY(conn->execute(
      "INSERT INTO product_candidate (id, store_id, title, asin, category, marketplace, price, "
      "est_monthly_sales, competition_count, review_avg, review_count, est_margin, source, note, "
      "updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,"
      "datetime('now','localtime')) "
      "ON CONFLICT(id) DO UPDATE SET title=excluded.title, asin=excluded.asin, "
      "category=excluded.category, marketplace=excluded.marketplace, price=excluded.price, "
      "est_monthly_sales=excluded.est_monthly_sales, "
      "competition_count=excluded.competition_count, review_avg=excluded.review_avg, "
      "review_count=excluded.review_count, est_margin=excluded.est_margin, "
      "source=excluded.source, note=excluded.note, updated_at=excluded.updated_at",
      id, input.storeId, input.title, input.asin, input.category, input.marketplace, input.price,
      static_cast<long long>(input.estMonthlySales), static_cast<long long>(input.competitionCount),
      input.reviewAvg, static_cast<long long>(input.reviewCount), input.estMargin, source,
      input.note));
  return Ok();
}

Result<std::vector<ProductCandidate>> query_product_candidates(
    AppState& state, const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kCandidateColumns, "updated_at DESC", candidate_from_row, store_id);
}

Result<int64_t> update_product_candidate_status(AppState& state, std::string_view id,
                                                std::string_view status) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The number of rows matched by the id, which is how the caller tells an unknown candidate from
  // a successful change.
  return conn->execute(
      "UPDATE product_candidate SET status=?1, updated_at=datetime('now','localtime') WHERE id=?2",
      status, id);
}

Result<std::string> upsert_keyword(AppState& state, const KeywordInput& input) {
  if (text::is_blank(input.storeId) || text::is_blank(input.keyword)) {
    return AppError::invalid_input("store_id / keyword 不能为空");
  }
  // Made before the statement can tell whether the keyword is already stored.
  std::string id = text::new_uuid();
  VL_TRY(upsert_keyword_row(state, id, input));
  return id;
}

Result<std::vector<RankedKeyword>> rank_keywords(AppState& state,
                                                 const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto rows, query_keyword_research(state, store_id));
  return by_score<RankedKeyword>(std::move(rows), keyword_score);
}

Result<std::string> save_product_candidate(AppState& state, const ProductCandidateInput& input) {
  if (text::is_blank(input.storeId) || text::is_blank(input.title)) {
    return AppError::invalid_input("store_id / title 不能为空");
  }
  // A given id selects the candidate to overwrite, or names a new one if no row has it.
  std::string id = input.id ? *input.id : text::new_uuid();
  VL_TRY(upsert_product_candidate_row(state, id, input));
  return id;
}

Result<std::vector<RankedCandidate>> rank_product_candidates(
    AppState& state, const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto rows, query_product_candidates(state, store_id));
  return by_score<RankedCandidate>(std::move(rows), candidate_score);
}

// Rejects an unknown status before the database is touched. Any known status may follow any other;
// no order between them is enforced.
Result<void> set_candidate_status(AppState& state, std::string_view id, std::string_view status) {
  bool known = false;
  for (auto s : kCandidateStatuses) known = known || s == status;
  if (!known) return AppError::invalid_input("非法选品状态: " + std::string(status));
  VL_ASSIGN_OR_RETURN(int64_t changed, update_product_candidate_status(state, id, status));
  // SQLite counts a matched row even if its values stay the same, so setting the current status
  // again succeeds and 0 means that the id does not exist.
  if (changed == 0) return AppError::not_found("选品候选不存在: " + std::string(id));
  return Ok();
}

}  // namespace velstrand::services::research
