// Stores, store groups, seller accounts and the marketplace reference list.
// Stores and groups are deleted softly (deleted_at); a seller account is only
// ever inserted. Every operation takes the connection lock for its own
// statement, so none of them may be called with the lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::store {

// A live store joined with its marketplace, group and seller account.
struct Store {
  std::string id;
  std::string sellerId;
  std::string marketplaceId;
  std::optional<std::string> groupId;
  std::string displayName;
  std::string currency;
  std::string status;
  int64_t sortOrder = 0;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> deletedAt;
  std::string countryCode;
  std::string marketplaceName;
  std::string region;
  // Null when the store has no group or its group is deleted.
  std::optional<std::string> groupName;
  std::string sellerName;
};
void to_json(Json& j, const Store& s);

struct StoreGroup {
  std::string id;
  std::string name;
  std::optional<std::string> color;
  int64_t sortOrder = 0;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> deletedAt;  // left out of the JSON when absent
};
void to_json(Json& j, const StoreGroup& g);

struct Marketplace {
  std::string marketplaceId;
  std::string countryCode;
  std::string name;
  std::string region;
  std::string currency;
  std::string domain;
};
void to_json(Json& j, const Marketplace& m);

struct StoreInput {
  std::string sellerId;
  std::string marketplaceId;
  std::optional<std::string> groupId;
  std::string displayName;
  std::string currency;
  std::optional<std::string> status;  // "active" when absent
  std::optional<int64_t> sortOrder;   // 0 when absent
  static StoreInput read(const Json& v);
};

struct StoreGroupInput {
  std::string name;
  std::optional<std::string> color;
  std::optional<int64_t> sortOrder;
  static StoreGroupInput read(const Json& v);
};

struct AddStoreAuthInput {
  std::string displayName;
  std::string region;
  std::string marketplaceId;
  std::optional<std::string> groupId;
  std::string currency;
  std::string lwaClientId;
  std::string lwaClientSecret;
  std::string refreshToken;
  static AddStoreAuthInput read(const Json& v);
};

// ---- statements ----

// Live stores by sort order, then creation time; with a group id (any text)
// only the stores naming that group, deleted group or not.
Result<std::vector<Store>> query_stores(AppState& state,
                                        const std::optional<std::string>& group_id);
Result<std::optional<Store>> query_store_by_id(AppState& state, std::string_view id);
Result<void> insert_store_row(AppState& state, std::string_view id, const StoreInput& input);
// The update and deletions answer the number of rows changed.
Result<int64_t> update_store_row(AppState& state, std::string_view id, const StoreInput& input);
Result<int64_t> soft_delete_store_row(AppState& state, std::string_view id);

Result<std::vector<StoreGroup>> query_store_groups(AppState& state);
Result<void> insert_store_group_row(AppState& state, std::string_view id,
                                    const StoreGroupInput& input);
Result<int64_t> update_store_group_row(AppState& state, std::string_view id,
                                       const StoreGroupInput& input);
Result<int64_t> soft_delete_store_group_row(AppState& state, std::string_view id);

Result<std::vector<Marketplace>> query_marketplaces(AppState& state);

// `credential_ref` is the vault-encrypted credential, never a plain secret.
Result<void> insert_seller_account_row(AppState& state, std::string_view id, std::string_view name,
                                       std::string_view region,
                                       const std::optional<std::string>& lwa_app_id,
                                       std::string_view credential_ref);

// ---- operations behind the store commands ----

Result<Store> get_store(AppState& state, std::string_view id);
Result<std::string> create_store(AppState& state, const StoreInput& input);
Result<void> update_store(AppState& state, std::string_view id, const StoreInput& input);
Result<void> delete_store(AppState& state, std::string_view id);
Result<std::string> create_store_group(AppState& state, const StoreGroupInput& input);
Result<void> update_store_group(AppState& state, std::string_view id, const StoreGroupInput& input);
Result<void> delete_store_group(AppState& state, std::string_view id);
// Records the seller (credentials encrypted through the vault) and creates
// its store; answers the store id. The two inserts are separate statements.
Result<std::string> add_store_authorization(AppState& state, const AddStoreAuthInput& input);

}  // namespace velstrand::services::store
