// Demo data for a first look: a demo seller with three stores in three
// marketplaces and a small set of business rows per store, written through
// each domain's own insert or upsert, and removed again in one transaction.
// Three settings entries record what was seeded.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::demo {

struct DemoSummary {
  uint64_t stores = 0;
  uint64_t products = 0;
  uint64_t reviews = 0;
  uint64_t messages = 0;
};
void to_json(Json& j, const DemoSummary& s);

inline constexpr std::string_view kSeededKey = "demo_seeded";
inline constexpr std::string_view kStoreIdsKey = "demo_store_ids";
inline constexpr std::string_view kSellerIdKey = "demo_seller_id";
// Stands in the demo seller's credential column; no real seller can carry it,
// since real credentials are stored vault-encrypted.
inline constexpr std::string_view kDemoSellerMarker = "__DEMO__";

// All three take the connection lock themselves: call them without it.
Result<bool> is_demo_seeded(AppState& state);
// Writes row by row without a transaction; the settings entries are written
// only once every row is in.
Result<DemoSummary> seed_demo_data(AppState& state);
// Removes the recorded demo stores with every row of theirs, and the demo
// seller, in one transaction; then resets the settings entries. Only stores
// of the recorded seller, and only a seller carrying the demo marker, are
// deleted, so hand-edited entries cannot reach the user's own stores.
Result<void> clear_demo_data(AppState& state);

}  // namespace velstrand::services::demo
