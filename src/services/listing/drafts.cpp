/*
 * Stores listing drafts and moves them through their statuses: "draft" or "generated" on saving,
 * then "confirmed", then "applied". Saving runs the compliance check whenever a generated title is
 * present and keeps its result as JSON beside the draft. Confirming and applying first load the
 * draft, accept just the one status that precedes theirs, and then share a single status update.
 * Each statement function takes the connection lock itself, so callers must not already hold it.
 */
#include "services/listing/drafts.h"

#include "core/text.h"
#include "services/listing/compliance.h"

namespace velstrand::services::listing {

namespace {

using database::Row;

// Column order is fixed by the indexes in draft_from_row. The text ends after the table name so
// that each query can append its own WHERE or ORDER BY.
constexpr const char* kDraftColumns =
    "SELECT id, store_id, product_name, target_locale, competitor_asins, selling_points, "
    "target_keywords, gen_title, gen_bullets, gen_search_terms, gen_description, "
    "compliance_json, status, model_used, created_at, updated_at FROM listing_draft";

ListingDraft draft_from_row(const Row& r) {
  return ListingDraft{r.text(0),     r.text(1),      r.text(2),      r.text(3),
                      r.opt_text(4), r.opt_text(5),  r.opt_text(6),  r.opt_text(7),
                      r.opt_text(8), r.opt_text(9),  r.opt_text(10), r.opt_text(11),
                      r.text(12),    r.opt_text(13), r.text(14),     r.text(15)};
}

// Non-blank pieces of `s` split at `sep`, each trimmed.
std::vector<std::string> split_trimmed(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    // On the last piece end is npos, and substr cuts the oversized count to what remains.
    // Splitting "a, ,b" at ',' gives "a" and "b"; a trailing separator leaves an empty piece,
    // which is dropped.
    std::string_view piece = text::trim(s.substr(start, end - start));
    if (!piece.empty()) out.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

Result<std::string> compliance_text(const ListingDraftInput& in) {
  ComplianceInput c;
  // Requires genTitle to hold a value; the caller tests that first.
  c.title = *in.genTitle;
  // Bullets are stored one per line and keywords separated by commas, while the check wants lists.
  if (in.genBullets) c.bullets = split_trimmed(*in.genBullets, '\n');
  c.searchTerms = in.genSearchTerms;
  if (in.targetKeywords) c.targetKeywords = split_trimmed(*in.targetKeywords, ',');
  c.targetLocale = in.targetLocale;
  try {
    return Json(evaluate_listing_compliance(c)).dump();
  } catch (const Json::exception& e) {
    return AppError::json(e.what());
  }
}

}  // namespace

void to_json(Json& j, const ListingDraft& d) {
  j = Json{{"id", d.id},
           {"storeId", d.storeId},
           {"productName", d.productName},
           {"targetLocale", d.targetLocale},
           {"competitorAsins", d.competitorAsins},
           {"sellingPoints", d.sellingPoints},
           {"targetKeywords", d.targetKeywords},
           {"genTitle", d.genTitle},
           {"genBullets", d.genBullets},
           {"genSearchTerms", d.genSearchTerms},
           {"genDescription", d.genDescription},
           {"complianceJson", d.complianceJson},
           {"status", d.status},
           {"modelUsed", d.modelUsed},
           {"createdAt", d.createdAt},
           {"updatedAt", d.updatedAt}};
}

Result<std::string> upsert_listing_draft_row(AppState& state, const ListingDraftInput& in) {
  if (text::is_blank(in.storeId) || text::is_blank(in.productName)) {
    return AppError::invalid_input("store_id / product_name 不能为空");
  }
  // A given id that matches no row is inserted under that id; one that matches is overwritten.
  std::string id = in.id ? *in.id : text::new_uuid();
  std::string status = "draft";
  std::optional<std::string> compliance;
  // Presence decides, not content: an empty title still counts as generated. Without a title,
  // compliance stays empty and overwrites any stored result. The verdict is only stored, so a
  // failed check does not change the status.
  if (in.genTitle) {
    status = "generated";
    VL_ASSIGN_OR_RETURN(compliance, compliance_text(in));
  }

  // Taken after the compliance check, so the lock is not held while the text is searched.
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // On a conflict store_id is left alone, so a draft stays in its first store; created_at and
  // model_used keep their values as well. Status is replaced, which means that saving a confirmed
  // or applied draft again takes it back to "draft" or "generated" and it must be confirmed anew.
  VL_TRY(conn->execute(
      "INSERT INTO listing_draft (id, store_id, product_name, target_locale, competitor_asins, "
      "selling_points, target_keywords, gen_title, gen_bullets, gen_search_terms, "
      "gen_description, compliance_json, status, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
      "datetime('now','localtime')) "
      "ON CONFLICT(id) DO UPDATE SET product_name = excluded.product_name, "
      "target_locale = excluded.target_locale, competitor_asins = excluded.competitor_asins, "
      "selling_points = excluded.selling_points, target_keywords = excluded.target_keywords, "
      "gen_title = excluded.gen_title, gen_bullets = excluded.gen_bullets, "
      "gen_search_terms = excluded.gen_search_terms, gen_description = excluded.gen_description, "
      "compliance_json = excluded.compliance_json, status = excluded.status, "
      "updated_at = excluded.updated_at",
      id, in.storeId, in.productName, in.targetLocale, in.competitorAsins, in.sellingPoints,
      in.targetKeywords, in.genTitle, in.genBullets, in.genSearchTerms, in.genDescription,
      compliance, status));
  return id;
}

Result<std::optional<ListingDraft>> query_listing_draft_by_id(AppState& state,
                                                              std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // An unknown id is not an error here but an empty optional; confirm and apply turn it into
  // not_found.
  return conn->query_optional(std::string(kDraftColumns) + " WHERE id = ?1", draft_from_row, id);
}

Result<std::vector<ListingDraft>> list_listing_drafts(AppState& state,
                                                      const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  if (store_id) {
    // The timestamps are text in year-to-second order, so sorting them as text puts the latest
    // first. Drafts saved within the same second have no fixed order between them.
    return conn->query(std::string(kDraftColumns) + " WHERE store_id = ?1 ORDER BY updated_at DESC",
                       draft_from_row, *store_id);
  }
  return conn->query(std::string(kDraftColumns) + " ORDER BY updated_at DESC", draft_from_row);
}

Result<void> update_listing_draft_status(AppState& state, std::string_view id,
                                         std::string_view status) {
  // Writes any status it is given; the allowed transitions are enforced by confirm_listing_draft
  // and apply_listing_draft.
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(
      int64_t changed,
      conn->execute(
          "UPDATE listing_draft SET status=?1, updated_at=datetime('now','localtime') WHERE id=?2",
          status, id));
  // SQLite counts matched rows even when the new value equals the old, so 0 means that the id does
  // not exist.
  if (changed == 0) return AppError::not_found("草稿不存在: " + std::string(id));
  return Ok();
}

Result<void> confirm_listing_draft(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto draft, query_listing_draft_by_id(state, id));
  if (!draft) return AppError::not_found("草稿不存在: " + std::string(id));
  // A draft without generated text, or one already confirmed or applied, stops here, so confirming
  // twice is an error.
  if (draft->status != "generated") {
    return AppError::invalid_input("仅「已生成」草稿可确认，当前状态：" + draft->status);
  }
  // The query's lock ended when it returned, so the update can take its own.
  return update_listing_draft_status(state, id, "confirmed");
}

Result<void> apply_listing_draft(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto draft, query_listing_draft_by_id(state, id));
  if (!draft) return AppError::not_found("草稿不存在: " + std::string(id));
  // A "generated" draft cannot skip confirmation, and an applied one cannot be applied again
  // without going through saving and confirming.
  if (draft->status != "confirmed") {
    return AppError::invalid_input("仅「已确认」草稿可应用，请先人工确认生成内容");
  }
  return update_listing_draft_status(state, id, "applied");
}

}  // namespace velstrand::services::listing
