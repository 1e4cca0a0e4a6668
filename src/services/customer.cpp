/*
 * Keeps review alerts and buyer messages in two SQLite tables, review_alert and buyer_message, and
 * checks what goes into them. Input read from JSON passes a store check and name masking before it
 * is inserted; rows come back through fixed column lists paired with a row mapper. The command
 * functions at the end validate their text, call one statement function and turn a changed-row
 * count of 0 into NotFound. Statement functions hold the connection lock until they return, so the
 * command functions call them one after another and hold no lock themselves.
 */
#include "services/customer.h"

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"
#include "services/settings.h"

namespace velstrand::services::customer {

using database::Row;

namespace {

// review_from_row reads these eleven columns by position, 0 for id to 10 for created_at, so a
// column added or moved here must move there too. The sort order is not part of the text;
// query_filtered receives it separately.
constexpr std::string_view kReviewColumns =
    "SELECT id, store_id, asin, sku, rating, title, body, reviewer, review_date, status, "
    "created_at FROM review_alert";

// Thirteen columns, positions 0 to 12, in the order message_from_row expects. Two readers share
// the text: query_buyer_messages hands it to query_filtered, and load_buyer_message appends its
// own WHERE.
constexpr std::string_view kMessageColumns =
    "SELECT id, store_id, order_id, buyer, subject, body, ai_draft, reply, status, received_at, "
    "sent_at, created_at, updated_at FROM buyer_message";

// The braces fill ReviewAlert in the order its members are declared, so three orders have to
// agree: the struct, this list and kReviewColumns. Neighbours often share a type, so swapping asin
// and sku, for example, would still compile.
ReviewAlert review_from_row(const Row& r) {
  return ReviewAlert{r.text(0),     r.text(1),     r.opt_text(2), r.opt_text(3),
                     r.int64(4),    r.opt_text(5), r.opt_text(6), r.opt_text(7),
                     r.opt_text(8), r.text(9),     r.text(10)};
}

BuyerMessage message_from_row(const Row& r) {
  return BuyerMessage{r.text(0),      r.text(1),     r.opt_text(2), r.opt_text(3), r.opt_text(4),
                      r.opt_text(5),  r.opt_text(6), r.opt_text(7), r.text(8),     r.opt_text(9),
                      r.opt_text(10), r.text(11),    r.text(12)};
}

// Byte length of the first character of a non-empty UTF-8 text (a bad byte
// counts as one character, as text::char_count does).
size_t first_char_len(std::string_view s) {
  // Without the cast, a signed char would make bytes from 0x80 up negative, and they would pass
  // the c < 0x80 test.
  auto c = static_cast<unsigned char>(s[0]);
  // The leading bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE6 >> 4 is 14, so three;
  // 0xF0 >> 3 is 30, so four. Any other byte from 0x80 up, such as a stray continuation byte,
  // counts as one.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A character cut off by the end of the text is taken as one byte, which also keeps the loop
  // below inside the string.
  if (len > s.size()) return 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 1;
  }
  return len;
}

// Keeps the first character and the length in characters, not bytes: a name of two three-byte
// characters gives the first one and a single star. Empty input stops at the n < 2 test, so
// first_char_len never sees it.
std::string mask(std::string_view s) {
  size_t n = text::char_count(s);
  if (n < 2) return "*";
  std::string out(s.substr(0, first_char_len(s)));
  out.append(n - 1, '*');
  return out;
}

}  // namespace

void to_json(Json& j, const ReviewAlert& r) {
  j = Json{{"id", r.id},         {"storeId", r.storeId},    {"asin", r.asin},
           {"sku", r.sku},       {"rating", r.rating},      {"title", r.title},
           {"body", r.body},     {"reviewer", r.reviewer},  {"reviewDate", r.reviewDate},
           {"status", r.status}, {"createdAt", r.createdAt}};
}

void to_json(Json& j, const BuyerMessage& m) {
  j = Json{{"id", m.id},
           {"storeId", m.storeId},
           {"orderId", m.orderId},
           {"buyer", m.buyer},
           {"subject", m.subject},
           {"body", m.body},
           {"aiDraft", m.aiDraft},
           {"reply", m.reply},
           {"status", m.status},
           {"receivedAt", m.receivedAt},
           {"sentAt", m.sentAt},
           {"createdAt", m.createdAt},
           {"updatedAt", m.updatedAt}};
}

void to_json(Json& j, const CustomerStats& s) {
  j = Json{{"negativeReviews", s.negativeReviews},
           {"pendingMessages", s.pendingMessages},
           {"repliedMessages", s.repliedMessages}};
}

// The list given to the reader names the same eight keys as the reads below, so a new field
// belongs in both places. Store and range checks wait until insert_review_alert_row.
ReviewAlertInput ReviewAlertInput::read(const Json& v) {
  record::RecordReader r(
      v, "ReviewAlertInput",
      {"storeId", "asin", "sku", "rating", "title", "body", "reviewer", "reviewDate"});
  ReviewAlertInput in;
  in.storeId = r.text("storeId");
  in.asin = r.opt_text("asin");
  in.sku = r.opt_text("sku");
  in.rating = r.integer_or_zero("rating");
  in.title = r.opt_text("title");
  in.body = r.opt_text("body");
  in.reviewer = r.opt_text("reviewer");
  in.reviewDate = r.opt_text("reviewDate");
  return in;
}

BuyerMessageInput BuyerMessageInput::read(const Json& v) {
  record::RecordReader r(v, "BuyerMessageInput",
                         {"id", "storeId", "orderId", "buyer", "subject", "body", "receivedAt"});
  BuyerMessageInput in;
  in.id = r.opt_text("id");
  in.storeId = r.text("storeId");
  in.orderId = r.opt_text("orderId");
  in.buyer = r.opt_text("buyer");
  in.subject = r.opt_text("subject");
  in.body = r.opt_text("body");
  in.receivedAt = r.opt_text("receivedAt");
  return in;
}

// Absent stays absent, and white space alone becomes an empty string rather than a star. An
// address with nothing before its @ gives a star followed by the rest. Masking a second time
// changes nothing, because the first character and the count survive.
std::optional<std::string> mask_personal_name(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string_view trimmed = text::trim(*name);
  if (trimmed.empty()) return std::string();
  size_t at = trimmed.find('@');
  if (at == std::string_view::npos) return mask(trimmed);
  return mask(trimmed.substr(0, at)) + std::string(trimmed.substr(at));
}

// Both checks run before the lock is taken, so bad input costs no database access. The insert
// names no status or created_at, which therefore come from the table's column defaults.
Result<std::string> insert_review_alert_row(AppState& state, const ReviewAlertInput& input) {
  if (text::is_blank(input.storeId)) return AppError::invalid_input("store_id 不能为空");
  if (input.rating < 1 || input.rating > 5) return AppError::invalid_input("rating 应在 1-5");
  std::string id = text::new_uuid();
  auto reviewer = mask_personal_name(input.reviewer);
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute(
      "INSERT INTO review_alert (id, store_id, asin, sku, rating, title, body, reviewer, "
      "review_date) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)",
      id, input.storeId, input.asin, input.sku, static_cast<long long>(input.rating), input.title,
      input.body, reviewer, input.reviewDate));
  return id;
}

// An id supplied by the caller makes the call repeatable: a second save updates the same row. An
// input without an id gets a new UUID and so adds a row each time.
Result<std::string> upsert_buyer_message_row(AppState& state, const BuyerMessageInput& input) {
  if (text::is_blank(input.storeId)) return AppError::invalid_input("store_id 不能为空");
  std::string id = input.id ? *input.id : text::new_uuid();
  auto buyer = mask_personal_name(input.buyer);
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // A message saved again keeps its store, draft, reply and status.
  VL_TRY(conn->execute(
      "INSERT INTO buyer_message (id, store_id, order_id, buyer, subject, body, received_at, "
      "updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,datetime('now','localtime')) "
      "ON CONFLICT(id) DO UPDATE SET order_id=excluded.order_id, buyer=excluded.buyer, "
      "subject=excluded.subject, body=excluded.body, received_at=excluded.received_at, "
      "updated_at=excluded.updated_at",
      id, input.storeId, input.orderId, buyer, input.subject, input.body, input.receivedAt));
  return id;
}

// Lowest ratings come first and, within one rating, the newest created_at.
Result<std::vector<ReviewAlert>> query_review_alerts(AppState& state,
                                                     const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kReviewColumns, "rating ASC, created_at DESC", review_from_row,
                        store_id);
}

// Sorted by updated_at, which the upsert, the draft and the reply statements all refresh, so a
// message just worked on moves to the top.
Result<std::vector<BuyerMessage>> query_buyer_messages(AppState& state,
                                                       const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return query_filtered(*conn, kMessageColumns, "updated_at DESC", message_from_row, store_id);
}

// Takes any status text, as the check against kReviewStatuses is made in set_review_status. The
// result is the count from execute, which that caller reads as an unknown id when it is 0.
Result<int64_t> update_review_alert_status(AppState& state, std::string_view id,
                                           std::string_view status) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute("UPDATE review_alert SET status=?1 WHERE id=?2", status, id);
}

// The text and the 'drafted' mark are written in one UPDATE, so no reader sees one without the
// other.
Result<int64_t> set_buyer_message_draft(AppState& state, std::string_view id,
                                        std::string_view draft) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "UPDATE buyer_message SET ai_draft=?1, status='drafted', "
      "updated_at=datetime('now','localtime') WHERE id=?2",
      draft, id);
}

// Writes the reply, the 'sent' mark and the sending time together. ai_draft is left alone, so the
// draft can still be compared with the answer.
Result<int64_t> record_buyer_message_reply(AppState& state, std::string_view id,
                                           std::string_view reply) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "UPDATE buyer_message SET reply=?1, status='sent', sent_at=datetime('now','localtime'), "
      "updated_at=datetime('now','localtime') WHERE id=?2",
      reply, id);
}

// An unknown id gives an empty optional, not an error; generate_message_reply makes NotFound of
// it.
Result<std::optional<BuyerMessage>> load_buyer_message(AppState& state, std::string_view id) {
  std::string sql(kMessageColumns);
  sql += " WHERE id=?1";
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(sql, message_from_row, id);
}

// The status must equal one of the listed words exactly, so "New" is refused before any database
// access.
Result<void> set_review_status(AppState& state, std::string_view id, std::string_view status) {
  bool known = false;
  for (auto s : kReviewStatuses) known = known || s == status;
  if (!known) return AppError::invalid_input("非法评价状态: " + std::string(status));
  VL_ASSIGN_OR_RETURN(int64_t changed, update_review_alert_status(state, id, status));
  if (changed == 0) return AppError::not_found("差评不存在: " + std::string(id));
  return Ok();
}

// The blank test only rejects; a draft with outer spaces is stored as given.
Result<void> set_message_draft(AppState& state, std::string_view id, std::string_view draft) {
  if (text::is_blank(draft)) return AppError::invalid_input("草稿不能为空");
  VL_ASSIGN_OR_RETURN(int64_t changed, set_buyer_message_draft(state, id, draft));
  if (changed == 0) return AppError::not_found("消息不存在: " + std::string(id));
  return Ok();
}

// Records the reply in the database; the UPDATE behind it is the whole effect of a successful
// call.
Result<void> send_message_reply(AppState& state, std::string_view id, std::string_view reply) {
  if (text::is_blank(reply)) return AppError::invalid_input("回复内容不能为空");
  VL_ASSIGN_OR_RETURN(int64_t changed, record_buyer_message_reply(state, id, reply));
  if (changed == 0) return AppError::not_found("消息不存在: " + std::string(id));
  return Ok();
}

// The message is looked up first, so an unknown id is reported as NotFound whatever the key
// setting is.
Result<void> generate_message_reply(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto message, load_buyer_message(state, id));
  if (!message) return AppError::not_found("消息不存在: " + std::string(id));
  // The settings read takes the lock itself; load_buyer_message has released it.
  VL_ASSIGN_OR_RETURN(auto key_ref, settings::get_config_value(state, "llm_api_key_ref"));
  if (key_ref && !text::is_blank(*key_ref)) {
    return AppError::custom(
        "AI 客服回复代理接入中：Key 已就绪，生成端点将在后续接入（送 LLM 前正文先脱敏）");
  }
  return AppError::custom("未配置 LLM Key：请在「设置 → 模型配置」填入后再用 AI 起草");
}

// Loads both lists and counts in memory. Each query takes and releases the lock by itself, so the
// lists may come from slightly different moments.
Result<CustomerStats> customer_stats(AppState& state, const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto reviews, query_review_alerts(state, store_id));
  VL_ASSIGN_OR_RETURN(auto messages, query_buyer_messages(state, store_id));
  CustomerStats stats;
  for (const auto& r : reviews) {
    // A rating of 3 still counts as negative, but only while its status is "new": ratings 2 new, 3
    // handled and 5 new give 1.
    if (r.rating <= 3 && r.status == "new") ++stats.negativeReviews;
  }
  for (const auto& m : messages) {
    // A draft alone leaves the buyer waiting, so drafted messages are counted with the pending
    // ones.
    if (m.status == "pending" || m.status == "drafted") ++stats.pendingMessages;
    if (m.status == "sent") ++stats.repliedMessages;
  }
  return stats;
}

}  // namespace velstrand::services::customer
