// Monitor alerts on stores and the cases that handle them, one stage at a
// time from "open" to "resolved" (or "closed" at any point).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::alerts {

struct MonitorAlert {
  std::string id;
  std::string storeId;
  std::string alertType;
  std::string severity;
  std::optional<std::string> asin;
  std::string title;
  std::optional<std::string> detail;
  std::string status;
  std::string detectedAt;
};
void to_json(Json& j, const MonitorAlert& a);

struct MonitorAlertInput {
  std::string storeId;
  std::string alertType;
  std::optional<std::string> severity;
  std::optional<std::string> asin;
  std::string title;
  std::optional<std::string> detail;

  static MonitorAlertInput read(const Json& v);
};

struct AlertCase {
  std::string id;
  std::string alertId;
  std::string storeId;
  std::string stage;
  std::optional<std::string> assignee;
  std::optional<std::string> dueDate;
  std::optional<std::string> evidence;
  std::optional<std::string> appealDraft;
  std::optional<std::string> resolution;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const AlertCase& c);

// Stages a case moves through, in order; "closed" lies outside the list.
inline constexpr std::string_view kCaseStages[] = {"open", "evidence", "appeal_draft", "submitted",
                                                   "resolved"};

// ---- statements (each takes the connection lock itself) ----

// Validates nothing; severity defaults to "warning". Used by the demo data.
Result<void> insert_monitor_alert_row(AppState& state, std::string_view id,
                                      const MonitorAlertInput& input);
// Newest detectedAt first; an absent filter means no filter.
Result<std::vector<MonitorAlert>> query_monitor_alerts(AppState& state,
                                                       const std::optional<std::string>& store_id,
                                                       const std::optional<std::string>& status);
Result<std::optional<MonitorAlert>> query_monitor_alert_by_id(AppState& state, std::string_view id);
// false when no alert has that id.
Result<bool> update_monitor_alert_status(AppState& state, std::string_view id,
                                         std::string_view status);

Result<void> insert_alert_case_row(AppState& state, std::string_view id, std::string_view alert_id,
                                   std::string_view store_id,
                                   const std::optional<std::string>& assignee,
                                   const std::optional<std::string>& due_date);
Result<std::optional<AlertCase>> query_alert_case_by_id(AppState& state, std::string_view id);
// The case updated last first.
Result<std::vector<AlertCase>> query_alert_cases(AppState& state,
                                                 const std::optional<std::string>& store_id);
// Absent texts keep what is stored; false when no case has that id.
Result<bool> update_alert_case_stage(AppState& state, std::string_view id, std::string_view stage,
                                     const std::optional<std::string>& evidence,
                                     const std::optional<std::string>& appeal_draft,
                                     const std::optional<std::string>& resolution);

// ---- command logic ----

// Answers the new alert's id.
Result<std::string> create_alert(AppState& state, const MonitorAlertInput& input);
Result<void> set_alert_status(AppState& state, std::string_view id, std::string_view status);
// Answers the new case's id; the alert becomes "acknowledged".
Result<std::string> open_alert_case(AppState& state, std::string_view alert_id,
                                    const std::optional<std::string>& assignee,
                                    const std::optional<std::string>& due_date);
// Answers the stage entered; reaching "resolved" resolves the alert too.
Result<std::string> advance_alert_case(AppState& state, std::string_view id,
                                       const std::optional<std::string>& evidence,
                                       const std::optional<std::string>& appeal_draft,
                                       const std::optional<std::string>& resolution);
// Allowed from any stage; the alert is left as it is.
Result<void> close_alert_case(AppState& state, std::string_view id,
                              const std::optional<std::string>& resolution);

}  // namespace velstrand::services::alerts
