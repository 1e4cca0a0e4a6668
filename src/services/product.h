// Product listings of the stores: one row per store and SKU, upserted on that
// pair. Every operation takes the connection lock for its own statement.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"
#include "state/app_state.h"

namespace velstrand::services::product {

struct Product {
  std::string id;
  std::string storeId;
  std::string asin;
  std::string sku;
  std::optional<std::string> title;
  std::optional<double> price;
  std::optional<std::string> currency;
  std::optional<int64_t> inventory;
  std::optional<int64_t> unitsSold;
  std::optional<int64_t> bsr;
  std::optional<double> rating;
  std::optional<double> returnRate;
  std::optional<double> acos;
  std::optional<double> unitProfit;
  bool buyBox = false;
  std::string listingHealth;
  std::string updatedAt;
};
void to_json(Json& j, const Product& p);

struct ProductInput {
  std::string storeId;
  std::string asin;
  std::string sku;
  std::optional<std::string> title;
  std::optional<double> price;
  std::optional<std::string> currency;
  std::optional<int64_t> inventory;
  std::optional<int64_t> unitsSold;
  std::optional<int64_t> bsr;
  std::optional<double> rating;
  std::optional<double> returnRate;
  std::optional<double> acos;
  std::optional<double> unitProfit;
  bool buyBox = false;
  std::optional<std::string> listingHealth;  // "good" when absent
  static ProductInput read(const Json& v);
};

// ---- statements ----

// Inserts under `id`, or updates the store's product with the same SKU,
// which keeps its own id. Absent members overwrite stored values.
Result<void> upsert_product_row(AppState& state, std::string_view id, const ProductInput& input);
Result<std::optional<Product>> query_product_by_asin(AppState& state, std::string_view store_id,
                                                     std::string_view asin);
// Best sellers first, products without units sold last.
Result<std::vector<Product>> query_products(AppState& state,
                                            const std::optional<std::string>& store_id);
// The same list handed to `each` one product at a time, never held whole.
Result<void> for_each_product(AppState& state, const std::optional<std::string>& store_id,
                              const std::function<void(const Product&)>& each);

// ---- operations behind the product commands ----

Result<Product> get_product(AppState& state, std::string_view store_id, std::string_view asin);
// Answers the id chosen for the call (see the .cpp for when it names no row).
Result<std::string> upsert_product(AppState& state, const ProductInput& input);

}  // namespace velstrand::services::product
