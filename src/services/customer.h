// Customer service of all stores: review alerts with a handling status and
// buyer messages with a reply draft and the reply that was sent. Reviewer
// and buyer names are masked before they are stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::customer {

struct ReviewAlert {
  std::string id;
  std::string storeId;
  std::optional<std::string> asin;
  std::optional<std::string> sku;
  int64_t rating = 0;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> reviewer;
  std::optional<std::string> reviewDate;
  std::string status;
  std::string createdAt;
};
void to_json(Json& j, const ReviewAlert& r);

struct BuyerMessage {
  std::string id;
  std::string storeId;
  std::optional<std::string> orderId;
  std::optional<std::string> buyer;
  std::optional<std::string> subject;
  std::optional<std::string> body;
  std::optional<std::string> aiDraft;
  std::optional<std::string> reply;
  std::string status;
  std::optional<std::string> receivedAt;
  std::optional<std::string> sentAt;
  std::string createdAt;
  std::string updatedAt;
};
void to_json(Json& j, const BuyerMessage& m);

struct CustomerStats {
  int64_t negativeReviews = 0;
  int64_t pendingMessages = 0;
  int64_t repliedMessages = 0;
};
void to_json(Json& j, const CustomerStats& s);

struct ReviewAlertInput {
  std::string storeId;
  std::optional<std::string> asin;
  std::optional<std::string> sku;
  int64_t rating = 0;  // absent reads as 0, which the insert refuses
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> reviewer;
  std::optional<std::string> reviewDate;

  static ReviewAlertInput read(const Json& v);
};

struct BuyerMessageInput {
  std::optional<std::string> id;
  std::string storeId;
  std::optional<std::string> orderId;
  std::optional<std::string> buyer;
  std::optional<std::string> subject;
  std::optional<std::string> body;
  std::optional<std::string> receivedAt;

  static BuyerMessageInput read(const Json& v);
};

inline constexpr std::string_view kReviewStatuses[] = {"new", "handled", "ignored"};

// The only form in which a person's name is stored: every character but the
// first becomes "*" (a single "*" for names shorter than two characters);
// in an address with "@" only the part before the first "@" is masked.
std::optional<std::string> mask_personal_name(const std::optional<std::string>& name);

// Statements. Each takes the connection lock for its one statement, so none
// of them may be called while the caller holds it.
Result<std::string> insert_review_alert_row(AppState& state, const ReviewAlertInput& input);
Result<std::string> upsert_buyer_message_row(AppState& state, const BuyerMessageInput& input);
Result<std::vector<ReviewAlert>> query_review_alerts(AppState& state,
                                                     const std::optional<std::string>& store_id);
Result<std::vector<BuyerMessage>> query_buyer_messages(AppState& state,
                                                       const std::optional<std::string>& store_id);
Result<int64_t> update_review_alert_status(AppState& state, std::string_view id,
                                           std::string_view status);
Result<int64_t> set_buyer_message_draft(AppState& state, std::string_view id,
                                        std::string_view draft);
Result<int64_t> record_buyer_message_reply(AppState& state, std::string_view id,
                                           std::string_view reply);
Result<std::optional<BuyerMessage>> load_buyer_message(AppState& state, std::string_view id);

// Command logic.
Result<void> set_review_status(AppState& state, std::string_view id, std::string_view status);
Result<void> set_message_draft(AppState& state, std::string_view id, std::string_view draft);
Result<void> send_message_reply(AppState& state, std::string_view id, std::string_view reply);
// Never produces a draft yet: it only tells whether a model key is set up.
Result<void> generate_message_reply(AppState& state, std::string_view id);
Result<CustomerStats> customer_stats(AppState& state, const std::optional<std::string>& store_id);

}  // namespace velstrand::services::customer
