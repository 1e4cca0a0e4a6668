// Reviews and buyer messages of the customer-service page.
#include "commands/modules.h"
#include "services/customer.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace customer = services::customer;

// Reviews and messages follow one pattern: read the keys, call the customer service with the
// shared state, convert its Result. All handlers use the default Sync mode, so the answer is given
// before the dispatch call returns.
void register_customer_commands(CommandTable& t) {
  t.add("add_review", [](const Call& c) {
    // The fields sit in an object under "input"; an error in one of them is reported with "input"
    // as the key.
    auto input = c.record<customer::ReviewAlertInput>();
    return answer(customer::insert_review_alert_row(c.state(), input));
  });
  t.add("list_reviews", [](const Call& c) {
    // Without storeId the service gets nullopt and decides what an unfiltered query means.
    auto store_id = c.opt_text("storeId");
    return answer(customer::query_review_alerts(c.state(), store_id));
  });
  t.add("set_review_status", [](const Call& c) {
    auto id = c.text("id");
    // Any text passes here, since this is text and not variant; a check against known statuses can
    // only happen in the service.
    auto status = c.text("status");
    return answer(customer::set_review_status(c.state(), id, status));
  });
  t.add("save_buyer_message", [](const Call& c) {
    auto input = c.record<customer::BuyerMessageInput>();
    return answer(customer::upsert_buyer_message_row(c.state(), input));
  });
  t.add("list_buyer_messages", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(customer::query_buyer_messages(c.state(), store_id));
  });
  t.add("set_message_draft", [](const Call& c) {
    auto id = c.text("id");
    auto draft = c.text("draft");
    return answer(customer::set_message_draft(c.state(), id, draft));
  });
  t.add("send_message_reply", [](const Call& c) {
    auto id = c.text("id");
    auto reply = c.text("reply");
    return answer(customer::send_message_reply(c.state(), id, reply));
  });
  t.add("generate_message_reply", [](const Call& c) {
    auto id = c.text("id");
    return answer(customer::generate_message_reply(c.state(), id));
  });
  t.add("customer_stats", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(customer::customer_stats(c.state(), store_id));
  });
}

}  // namespace velstrand::commands
