/*
 * Stores monitor alerts and the cases opened for them, and keeps the two in step where a case
 * starts or is resolved. Statement functions each lock the connection and run one SQL statement;
 * the command functions load the record they depend on, then call the statements in sequence.
 * Opening a case copies the store from its alert and acknowledges the alert, and advancing the
 * case walks kCaseStages one entry at a time until the last one resolves the alert as well.
 * Closing ends a case outside that path.
 */
#include "services/alerts.h"

#include <algorithm>
#include <iterator>

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::alerts {

using database::Row;
using record::RecordReader;

namespace {

// This text already includes FROM, so callers add only a condition or hand it to query_filtered.
// The column order must match row_to_monitor_alert.
constexpr const char* kAlertColumns =
    "SELECT id, store_id, alert_type, severity, asin, title, detail, status, detected_at "
    "FROM monitor_alert";

// Order must match row_to_alert_case, which reads these eleven columns by position.
constexpr const char* kCaseColumns =
    "SELECT id, alert_id, store_id, stage, assignee, due_date, evidence, appeal_draft, "
    "resolution, created_at, updated_at FROM alert_case";

// Index 4 is asin and 6 is detail, the two optional columns; the others are read as plain text.
MonitorAlert row_to_monitor_alert(const Row& r) {
  return MonitorAlert{r.text(0), r.text(1),     r.text(2), r.text(3), r.opt_text(4),
                      r.text(5), r.opt_text(6), r.text(7), r.text(8)};
}

// Indexes 4 to 8, assignee through resolution, are optional because a case can exist before any of
// them is filled in.
AlertCase row_to_alert_case(const Row& r) {
  return AlertCase{r.text(0),     r.text(1),     r.text(2),     r.text(3),
                   r.opt_text(4), r.opt_text(5), r.opt_text(6), r.opt_text(7),
                   r.opt_text(8), r.text(9),     r.text(10)};
}

// Returns a bare AppError, which lets callers with different Result types share one message.
AppError alert_not_found(std::string_view id) {
  return AppError::not_found("告警 " + std::string(id) + " 不存在");
}

AppError case_not_found(std::string_view id) {
  return AppError::not_found("案件 " + std::string(id) + " 不存在");
}

}  // namespace

void to_json(Json& j, const MonitorAlert& a) {
  j = Json{{"id", a.id},
           {"storeId", a.storeId},
           {"alertType", a.alertType},
           {"severity", a.severity},
           {"asin", a.asin},
           {"title", a.title},
           {"detail", a.detail},
           {"status", a.status},
           {"detectedAt", a.detectedAt}};
}

// The alertId key lets a client link the case back to its alert.
void to_json(Json& j, const AlertCase& c) {
  j = Json{{"id", c.id},
           {"alertId", c.alertId},
           {"storeId", c.storeId},
           {"stage", c.stage},
           {"assignee", c.assignee},
           {"dueDate", c.dueDate},
           {"evidence", c.evidence},
           {"appealDraft", c.appealDraft},
           {"resolution", c.resolution},
           {"createdAt", c.createdAt},
           {"updatedAt", c.updatedAt}};
}

// Severity stays absent here when the caller gives none; the default is chosen at insert time, so
// callers that bypass this reader get it too.
MonitorAlertInput MonitorAlertInput::read(const Json& v) {
  RecordReader r(v, "MonitorAlertInput",
                 {"storeId", "alertType", "severity", "asin", "title", "detail"});
  MonitorAlertInput in;
  in.storeId = r.text("storeId");
  in.alertType = r.text("alertType");
  in.severity = r.opt_text("severity");
  in.asin = r.opt_text("asin");
  in.title = r.text("title");
  in.detail = r.opt_text("detail");
  return in;
}

Result<void> insert_monitor_alert_row(AppState& state, std::string_view id,
                                      const MonitorAlertInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Status and detected_at are not named, so the table supplies them. Both are later read as
  // non-optional text.
  VL_TRY(conn->execute(
      "INSERT INTO monitor_alert (id, store_id, alert_type, severity, asin, title, detail) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      id, in.storeId, in.alertType, in.severity.value_or("warning"), in.asin, in.title, in.detail));
  return Ok();
}

Result<std::vector<MonitorAlert>> query_monitor_alerts(AppState& state,
                                                       const std::optional<std::string>& store_id,
                                                       const std::optional<std::string>& status) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kAlertColumns, "detected_at DESC", row_to_monitor_alert, store_id,
                        status);
}

// Two kinds of absence are kept apart: an error means the query failed, while an empty optional
// means that no alert has this id.
Result<std::optional<MonitorAlert>> query_monitor_alert_by_id(AppState& state,
                                                              std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(std::string(kAlertColumns) + " WHERE id=?1", row_to_monitor_alert,
                              id);
}

// Accepts any status text and does not look at the current one. The commands below use it for
// acknowledged and resolved.
Result<bool> update_monitor_alert_status(AppState& state, std::string_view id,
                                         std::string_view status) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(int64_t changed,
                      conn->execute("UPDATE monitor_alert SET status=?2 WHERE id=?1", id, status));
  return changed > 0;
}

Result<void> insert_alert_case_row(AppState& state, std::string_view id, std::string_view alert_id,
                                   std::string_view store_id,
                                   const std::optional<std::string>& assignee,
                                   const std::optional<std::string>& due_date) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Stage and both timestamps are left to the table. The stage it supplies has to be one of
  // kCaseStages, or advance_alert_case will refuse the new case.
  VL_TRY(
      conn->execute("INSERT INTO alert_case (id, alert_id, store_id, assignee, due_date) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)",
                    id, alert_id, store_id, assignee, due_date));
  return Ok();
}

Result<std::optional<AlertCase>> query_alert_case_by_id(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(std::string(kCaseColumns) + " WHERE id=?1", row_to_alert_case, id);
}

Result<std::vector<AlertCase>> query_alert_cases(AppState& state,
                                                 const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Every stage update refreshes updated_at, so a case that was just advanced or closed moves to
  // the front.
  return query_filtered(*conn, kCaseColumns, "updated_at DESC", row_to_alert_case, store_id);
}

// Checks no transition; advance_alert_case and close_alert_case decide which stage is allowed.
// Because COALESCE falls back to the stored column, an absent text cannot be used to clear one.
Result<bool> update_alert_case_stage(AppState& state, std::string_view id, std::string_view stage,
                                     const std::optional<std::string>& evidence,
                                     const std::optional<std::string>& appeal_draft,
                                     const std::optional<std::string>& resolution) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(
      int64_t changed,
      conn->execute("UPDATE alert_case SET stage=?2, evidence=COALESCE(?3, evidence), "
                    "appeal_draft=COALESCE(?4, appeal_draft), "
                    "resolution=COALESCE(?5, resolution), "
                    "updated_at=datetime('now','localtime') WHERE id=?1",
                    id, stage, evidence, appeal_draft, resolution));
  return changed > 0;
}

Result<std::string> create_alert(AppState& state, const MonitorAlertInput& input) {
  // Only the store and the title are tested, before an id is generated.
  if (text::is_blank(input.storeId) || text::is_blank(input.title)) {
    return AppError::invalid_input("store_id / title 不能为空");
  }
  std::string id = text::new_uuid();
  VL_TRY(insert_monitor_alert_row(state, id, input));
  return id;
}

Result<void> set_alert_status(AppState& state, std::string_view id, std::string_view status) {
  // SQLite counts a row matched by WHERE even if its value stays the same, so setting a status
  // twice succeeds and only an unknown id is reported as not found.
  VL_ASSIGN_OR_RETURN(bool changed, update_monitor_alert_status(state, id, status));
  if (!changed) return alert_not_found(id);
  return Ok();
}

Result<std::string> open_alert_case(AppState& state, std::string_view alert_id,
                                    const std::optional<std::string>& assignee,
                                    const std::optional<std::string>& due_date) {
  // The alert is loaded first for two reasons: an unknown id must not produce a case, and the case
  // takes its store from the alert, not from the caller.
  VL_ASSIGN_OR_RETURN(auto alert, query_monitor_alert_by_id(state, alert_id));
  if (!alert) return alert_not_found(alert_id);
  std::string case_id = text::new_uuid();
  // The case goes in before the alert changes, so a failed insert leaves the alert's status as it
  // was.
  VL_TRY(insert_alert_case_row(state, case_id, alert_id, alert->storeId, assignee, due_date));
  VL_ASSIGN_OR_RETURN(bool changed, update_monitor_alert_status(state, alert_id, "acknowledged"));
  (void)changed;
  return case_id;
}

Result<std::string> advance_alert_case(AppState& state, std::string_view id,
                                       const std::optional<std::string>& evidence,
                                       const std::optional<std::string>& appeal_draft,
                                       const std::optional<std::string>& resolution) {
  VL_ASSIGN_OR_RETURN(auto found, query_alert_case_by_id(state, id));
  if (!found) return case_not_found(id);
  // The current stage is located by its text, and its position in the array decides what follows.
  // A case in appeal_draft, for example, is found at index 2 and moves to submitted at index 3.
  const auto stage = std::find(std::begin(kCaseStages), std::end(kCaseStages), found->stage);
  // A closed case ends here too, since that stage is not in the list, and so cannot be advanced
  // again.
  if (stage == std::end(kCaseStages)) return AppError::custom("未知案件阶段 " + found->stage);
  // Must come before the next entry is read, because resolved is the last one and reading past it
  // would leave the array.
  if (std::next(stage) == std::end(kCaseStages)) {
    return AppError::invalid_input("案件已处于终态（resolved），不可再推进");
  }
  // Copied into a string because it is both compared below and returned to the caller.
  const std::string next(*std::next(stage));
  VL_ASSIGN_OR_RETURN(bool changed,
                      update_alert_case_stage(state, id, next, evidence, appeal_draft, resolution));
  (void)changed;
  // Only the step from submitted reaches this branch; earlier steps leave the alert's status
  // alone. The case is updated first, so a failed case update does not resolve the alert.
  if (next == "resolved") {
    VL_ASSIGN_OR_RETURN(bool alert_changed,
                        update_monitor_alert_status(state, found->alertId, "resolved"));
    (void)alert_changed;
  }
  return next;
}

Result<void> close_alert_case(AppState& state, std::string_view id,
                              const std::optional<std::string>& resolution) {
  // The lookup only establishes that the case exists; its stage is not examined.
  VL_ASSIGN_OR_RETURN(auto found, query_alert_case_by_id(state, id));
  if (!found) return case_not_found(id);
  // Evidence and appeal draft are passed as absent, so what was gathered stays on the closed case.
  // An absent resolution likewise keeps the stored one.
  VL_ASSIGN_OR_RETURN(bool changed, update_alert_case_stage(state, id, "closed", std::nullopt,
                                                            std::nullopt, resolution));
  (void)changed;
  return Ok();
}

}  // namespace velstrand::services::alerts
