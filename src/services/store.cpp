/*
 * Manages stores, their groups and the seller accounts behind them, and lists the marketplaces.
 * Inputs are read from JSON, checked for blank fields by the operations and passed to row
 * functions that lock the connection for a single statement. Updates and deletions report how many
 * rows changed, and the operations turn 0 into a not-found error. Store reads share one joined
 * select, whose column order the mapping depends on. Authorizing a store encrypts the credentials
 * first, then inserts the seller account and the store in that order.
 */
#include "services/store.h"

#include "core/record.h"
#include "core/text.h"
#include "crypto/vault.h"

namespace velstrand::services::store {

using database::Row;
using record::RecordReader;

namespace {

// Inner joins on marketplace and seller: a store missing either is not
// listed. A deleted group still names the store, only its name is hidden.
constexpr std::string_view kStoreHead =
    "SELECT s.id, s.seller_id, s.marketplace_id, s.group_id, s.display_name, s.currency,\n"
    "s.status, s.sort_order, s.created_at, s.updated_at, s.deleted_at,\n"
    "m.country_code, m.name AS marketplace_name, m.region,\n"
    "g.name AS group_name, sel.name AS seller_name\n"
    "FROM store s\n"
    "JOIN marketplace m ON m.marketplace_id = s.marketplace_id\n"
    "LEFT JOIN store_group g ON g.id = s.group_id AND g.deleted_at IS NULL\n"
    "JOIN seller_account sel ON sel.id = s.seller_id\n"
    "WHERE s.deleted_at IS NULL";

// The tail is glued directly onto the WHERE clause of kStoreHead, so it must start with a space,
// and a further condition must start with AND, as in " AND s.id = ?1". Values belong in bound
// parameters, not in the tail.
std::string store_sql(std::string_view tail) {
  std::string sql(kStoreHead);
  sql += tail;
  return sql;
}

// Positions 0 to 15 follow the select list of kStoreHead and the member order of Store; all three
// must change together. A store in a deleted group has its group id at 3 but no group name at 14.
// Position 10, deleted_at, is empty for the rows read here, because the select keeps live stores
// only.
Store store_from(const Row& r) {
  return Store{r.text(0),  r.text(1),  r.text(2),      r.opt_text(3), r.text(4),      r.text(5),
               r.text(6),  r.int64(7), r.text(8),      r.text(9),     r.opt_text(10), r.text(11),
               r.text(12), r.text(13), r.opt_text(14), r.text(15)};
}

// Same rule for the seven columns selected in query_store_groups.
StoreGroup group_from(const Row& r) {
  return StoreGroup{r.text(0), r.text(1), r.opt_text(2), r.int64(3),
                    r.text(4), r.text(5), r.opt_text(6)};
}

// The first blank field decides the message, in the order name, seller, marketplace. It looks only
// at the text; whether the seller or marketplace exists is not looked up here.
Result<void> check_store_input(const StoreInput& in) {
  if (text::is_blank(in.displayName)) return AppError::invalid_input("店铺名称不能为空");
  if (text::is_blank(in.sellerId)) return AppError::invalid_input("卖家账户不能为空");
  if (text::is_blank(in.marketplaceId)) return AppError::invalid_input("站点不能为空");
  return Ok();
}

// Shared by get, update and delete, so an unknown id reads the same from each of them.
AppError store_not_found(std::string_view id) {
  return AppError::not_found("店铺 '" + std::string(id) + "' 不存在");
}

AppError group_not_found(std::string_view id) {
  return AppError::not_found("分组 '" + std::string(id) + "' 不存在");
}

}  // namespace

void to_json(Json& j, const Store& s) {
  j = Json::object();
  j["id"] = s.id;
  j["sellerId"] = s.sellerId;
  j["marketplaceId"] = s.marketplaceId;
  j["groupId"] = s.groupId;
  j["displayName"] = s.displayName;
  j["currency"] = s.currency;
  j["status"] = s.status;
  j["sortOrder"] = s.sortOrder;
  j["createdAt"] = s.createdAt;
  j["updatedAt"] = s.updatedAt;
  j["deletedAt"] = s.deletedAt;
  j["countryCode"] = s.countryCode;
  j["marketplaceName"] = s.marketplaceName;
  j["region"] = s.region;
  j["groupName"] = s.groupName;
  j["sellerName"] = s.sellerName;
}

void to_json(Json& j, const StoreGroup& g) {
  j = Json::object();
  j["id"] = g.id;
  j["name"] = g.name;
  j["color"] = g.color;
  j["sortOrder"] = g.sortOrder;
  j["createdAt"] = g.createdAt;
  j["updatedAt"] = g.updatedAt;
  // query_store_groups selects live groups only, so the groups it lists carry no deletedAt key.
  if (g.deletedAt) j["deletedAt"] = *g.deletedAt;
}

void to_json(Json& j, const Marketplace& m) {
  j = Json{{"marketplaceId", m.marketplaceId},
           {"countryCode", m.countryCode},
           {"name", m.name},
           {"region", m.region},
           {"currency", m.currency},
           {"domain", m.domain}};
}

StoreInput StoreInput::read(const Json& v) {
  RecordReader r(
      v, "StoreInput",
      {"sellerId", "marketplaceId", "groupId", "displayName", "currency", "status", "sortOrder"});
  StoreInput in;
  in.sellerId = r.text("sellerId");
  in.marketplaceId = r.text("marketplaceId");
  in.groupId = r.opt_text("groupId");
  in.displayName = r.text("displayName");
  in.currency = r.text("currency");
  // An absent status or sort order stays absent in the input; the defaults are filled in only when
  // the row is written.
  in.status = r.opt_text("status");
  in.sortOrder = r.opt_integer("sortOrder");
  return in;
}

StoreGroupInput StoreGroupInput::read(const Json& v) {
  RecordReader r(v, "StoreGroupInput", {"name", "color", "sortOrder"});
  StoreGroupInput in;
  in.name = r.text("name");
  in.color = r.opt_text("color");
  in.sortOrder = r.opt_integer("sortOrder");
  return in;
}

// The result holds the client secret and the refresh token in plain text, so it should not be
// logged or stored. add_store_authorization encrypts both before it writes.
AddStoreAuthInput AddStoreAuthInput::read(const Json& v) {
  RecordReader r(v, "AddStoreAuthInput",
                 {"displayName", "region", "marketplaceId", "groupId", "currency", "lwaClientId",
                  "lwaClientSecret", "refreshToken"});
  AddStoreAuthInput in;
  in.displayName = r.text("displayName");
  in.region = r.text("region");
  in.marketplaceId = r.text("marketplaceId");
  in.groupId = r.opt_text("groupId");
  in.currency = r.text("currency");
  in.lwaClientId = r.text("lwaClientId");
  in.lwaClientSecret = r.text("lwaClientSecret");
  in.refreshToken = r.text("refreshToken");
  return in;
}

// ---- statements ----

Result<std::vector<Store>> query_stores(AppState& state,
                                        const std::optional<std::string>& group_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Presence alone decides: an empty group id still filters and is not taken as a request for all
  // stores.
  if (group_id) {
    return conn->query(store_sql(" AND s.group_id = ?1 ORDER BY s.sort_order, s.created_at"),
                       store_from, *group_id);
  }
  return conn->query(store_sql(" ORDER BY s.sort_order, s.created_at"), store_from);
}

// Empty for an unknown or deleted id, and also for a store whose marketplace or seller row is
// missing, because the shared select joins both strictly.
Result<std::optional<Store>> query_store_by_id(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query_optional(store_sql(" AND s.id = ?1"), store_from, id);
}

// Timestamps are not passed in; the columns left out of the list get whatever the table defines
// for them.
Result<void> insert_store_row(AppState& state, std::string_view id, const StoreInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(conn->execute(
      "INSERT INTO store (id, seller_id, marketplace_id, group_id, display_name, currency, "
      "status, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      id, in.sellerId, in.marketplaceId, in.groupId, in.displayName, in.currency,
      in.status.value_or("active"), in.sortOrder.value_or(0)));
  return Ok();
}

// Replaces the whole set of editable fields and does not merge. A store with sort order 5 that is
// updated without one ends at 0, so a caller that wants to keep a value has to send it. The
// numbered parameters let the id be bound first, as in the insert, although it is used last.
Result<int64_t> update_store_row(AppState& state, std::string_view id, const StoreInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "UPDATE store SET seller_id = ?2, marketplace_id = ?3, group_id = ?4, display_name = ?5, "
      "currency = ?6, status = ?7, sort_order = ?8, updated_at = datetime('now','localtime') "
      "WHERE id = ?1 AND deleted_at IS NULL",
      id, in.sellerId, in.marketplaceId, in.groupId, in.displayName, in.currency,
      in.status.value_or("active"), in.sortOrder.value_or(0));
}

// The row stays in the table and updated_at is not touched. The condition on deleted_at protects
// the first deletion time: a second call matches nothing and answers 0.
Result<int64_t> soft_delete_store_row(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "UPDATE store SET deleted_at = datetime('now','localtime') "
      "WHERE id = ?1 AND deleted_at IS NULL",
      id);
}

Result<std::vector<StoreGroup>> query_store_groups(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->query(
      "SELECT id, name, color, sort_order, created_at, updated_at, deleted_at "
      "FROM store_group WHERE deleted_at IS NULL ORDER BY sort_order, created_at",
      group_from);
}

Result<void> insert_store_group_row(AppState& state, std::string_view id,
                                    const StoreGroupInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(
      conn->execute("INSERT INTO store_group (id, name, color, sort_order) VALUES (?1, ?2, ?3, ?4)",
                    id, in.name, in.color, in.sortOrder.value_or(0)));
  return Ok();
}

// Like the store update, a full replacement: a sort order left out becomes 0.
Result<int64_t> update_store_group_row(AppState& state, std::string_view id,
                                       const StoreGroupInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "UPDATE store_group SET name = ?2, color = ?3, sort_order = ?4, "
      "updated_at = datetime('now','localtime') WHERE id = ?1 AND deleted_at IS NULL",
      id, in.name, in.color, in.sortOrder.value_or(0));
}

// Touches the group row alone. Stores in the group keep their group id and stay listed, but their
// group name is no longer shown.
Result<int64_t> soft_delete_store_group_row(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  return conn->execute(
      "UPDATE store_group SET deleted_at = datetime('now','localtime') "
      "WHERE id = ?1 AND deleted_at IS NULL",
      id);
}

Result<std::vector<Marketplace>> query_marketplaces(AppState& state) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // The lambda reads the columns by position, so the select list must keep the member order of
  // Marketplace.
  return conn->query(
      "SELECT marketplace_id, country_code, name, region, currency, domain "
      "FROM marketplace ORDER BY region, country_code",
      [](const Row& r) {
        return Marketplace{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5)};
      });
}

// The caller supplies the id because the store row inserted afterwards has to name the same
// seller.
Result<void> insert_seller_account_row(AppState& state, std::string_view id, std::string_view name,
                                       std::string_view region,
                                       const std::optional<std::string>& lwa_app_id,
                                       std::string_view credential_ref) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_TRY(
      conn->execute("INSERT INTO seller_account (id, name, region, lwa_app_id, refresh_token_ref) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)",
                    id, name, region, lwa_app_id, credential_ref));
  return Ok();
}

// ---- operations ----

Result<Store> get_store(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(auto found, query_store_by_id(state, id));
  // Besides unknown and deleted ids, this covers a store left out by the joins, which update_store
  // and delete_store can still change since they work on the store table alone.
  if (!found) return store_not_found(id);
  return std::move(*found);
}

// Input is checked before the id is made, so refused input writes nothing. Making the id here lets
// it be answered without reading the row back.
Result<std::string> create_store(AppState& state, const StoreInput& input) {
  VL_TRY(check_store_input(input));
  std::string id = text::new_uuid();
  VL_TRY(insert_store_row(state, id, input));
  return id;
}

Result<void> update_store(AppState& state, std::string_view id, const StoreInput& input) {
  VL_TRY(check_store_input(input));
  VL_ASSIGN_OR_RETURN(int64_t changed, update_store_row(state, id, input));
  // SQLite counts a matched row as changed even when the new values equal the old ones, so 0 means
  // that no live store has this id.
  if (changed == 0) return store_not_found(id);
  return Ok();
}

Result<void> delete_store(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(int64_t changed, soft_delete_store_row(state, id));
  // A store that was already deleted ends here too, so repeating a deletion is an error and not a
  // silent success.
  if (changed == 0) return store_not_found(id);
  return Ok();
}

Result<std::string> create_store_group(AppState& state, const StoreGroupInput& input) {
  if (text::is_blank(input.name)) return AppError::invalid_input("分组名称不能为空");
  std::string id = text::new_uuid();
  VL_TRY(insert_store_group_row(state, id, input));
  return id;
}

Result<void> update_store_group(AppState& state, std::string_view id,
                                const StoreGroupInput& input) {
  // The same name rule as on creation, checked before the database is used.
  if (text::is_blank(input.name)) return AppError::invalid_input("分组名称不能为空");
  VL_ASSIGN_OR_RETURN(int64_t changed, update_store_group_row(state, id, input));
  if (changed == 0) return group_not_found(id);
  return Ok();
}

Result<void> delete_store_group(AppState& state, std::string_view id) {
  VL_ASSIGN_OR_RETURN(int64_t changed, soft_delete_store_group_row(state, id));
  if (changed == 0) return group_not_found(id);
  return Ok();
}

// Runs in a fixed order: check, encrypt, insert the seller account, insert the store. An error in
// the first two steps leaves no row behind.
Result<std::string> add_store_authorization(AppState& state, const AddStoreAuthInput& input) {
  // check_store_input does not fit here because it demands a seller id, which is only made further
  // down.
  if (text::is_blank(input.displayName)) return AppError::invalid_input("店铺名称不能为空");
  if (text::is_blank(input.refreshToken)) return AppError::invalid_input("refresh token 不能为空");
  if (text::is_blank(input.marketplaceId)) return AppError::invalid_input("站点不能为空");

  // Encrypted before anything is written, without the connection lock.
  const std::string credential =
      Json{{"clientSecret", input.lwaClientSecret}, {"refreshToken", input.refreshToken}}.dump();
  // Client secret and refresh token travel as one JSON text, so a single encrypted value holds
  // both and ends up in the refresh_token_ref column.
  VL_ASSIGN_OR_RETURN(std::string credential_ref,
                      crypto::encrypt_secret(state.vault(), credential));

  // Seller account and store get the same trimmed name: "  My Shop " is saved as "My Shop" in
  // both. The blank check above ensures that something is left after trimming.
  const std::string name(text::trim(input.displayName));
  const std::string seller_id = text::new_uuid();
  // The seller goes first because the store row refers to it, and a store without its seller row
  // would not be listed. The connection lock is taken anew for the store insert, so other
  // statements may run in between.
  VL_TRY(insert_seller_account_row(state, seller_id, name, input.region, input.lwaClientId,
                                   credential_ref));

  // The sort order is left unset, so the new store is written with 0.
  StoreInput store;
  store.sellerId = seller_id;
  store.marketplaceId = input.marketplaceId;
  store.groupId = input.groupId;
  store.displayName = name;
  store.currency = input.currency;
  store.status = "active";
  const std::string store_id = text::new_uuid();
  // A failure here leaves the seller account in place; it is not rolled back.
  VL_TRY(insert_store_row(state, store_id, store));
  return store_id;
}

}  // namespace velstrand::services::store
