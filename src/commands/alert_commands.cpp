// Monitor alerts and the cases that handle them.
#include "commands/modules.h"
#include "services/alerts.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace alerts = services::alerts;

// Each handler reads its arguments into locals before the service call, so the keys a command
// accepts can be seen in one place. Required values use text(), optional ones opt_text().
void register_alert_commands(CommandTable& t) {
  t.add("create_alert", [](const Call& c) {
    auto input = c.record<alerts::MonitorAlertInput>();
    return answer(alerts::create_alert(c.state(), input));
  });
  t.add("list_alerts", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    auto status = c.opt_text("status");
    return answer(alerts::query_monitor_alerts(c.state(), store_id, status));
  });
  t.add("open_alert_case", [](const Call& c) {
    auto alert_id = c.text("alertId");
    auto assignee = c.opt_text("assignee");
    // The date stays text here; it is not parsed before the service gets it.
    auto due_date = c.opt_text("dueDate");
    return answer(alerts::open_alert_case(c.state(), alert_id, assignee, due_date));
  });
  t.add("list_alert_cases", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(alerts::query_alert_cases(c.state(), store_id));
  });
  t.add("close_alert_case", [](const Call& c) {
    auto id = c.text("id");
    auto resolution = c.opt_text("resolution");
    return answer(alerts::close_alert_case(c.state(), id, resolution));
  });
  t.add("advance_alert_case", [](const Call& c) {
    // Only the id is required. The three optional texts share one type and are passed by position,
    // so their order must match the service's parameters; a mix-up would not show at compile time.
    auto id = c.text("id");
    auto evidence = c.opt_text("evidence");
    auto appeal_draft = c.opt_text("appealDraft");
    auto resolution = c.opt_text("resolution");
    return answer(alerts::advance_alert_case(c.state(), id, evidence, appeal_draft, resolution));
  });
  t.add("set_alert_status", [](const Call& c) {
    auto id = c.text("id");
    // Required here, while list_alerts takes the same key as an optional filter.
    auto status = c.text("status");
    return answer(alerts::set_alert_status(c.state(), id, status));
  });
}

}  // namespace velstrand::commands
