/*
 * Moves products between JSON and the product table. ProductInput::read takes a record in,
 * upsert_product picks an id and upsert_product_row writes it; on the way out product_from builds
 * a Product from a row and to_json writes its members. Columns are read by position, so the order
 * in kColumns, the indexes in product_from and the members of Product have to change together. The
 * statement functions take the connection lock themselves, and upsert_product calls two of them,
 * one after the other.
 */
#include "services/product.h"

#include "core/record.h"
#include "core/text.h"
#include "services/list_query.h"

namespace velstrand::services::product {

using database::Row;
using record::RecordReader;

namespace {

constexpr std::string_view kColumns =
    "SELECT id, store_id, asin, sku, title, price, currency, inventory, units_sold, bsr, rating, "
    "return_rate, acos, unit_profit, buy_box, listing_health, updated_at FROM product";

// Nullable columns go through the opt_ readers and become empty optionals. Two columns of the same
// type that trade places would still compile, so check the indexes 0 to 16 by hand.
Product product_from(const Row& r) {
  return Product{r.text(0),      r.text(1),      r.text(2),      r.text(3),      r.opt_text(4),
                 r.opt_real(5),  r.opt_text(6),  r.opt_int64(7), r.opt_int64(8), r.opt_int64(9),
                 r.opt_real(10), r.opt_real(11), r.opt_real(12), r.opt_real(13), r.boolean(14),
                 r.text(15),     r.text(16)};
}

std::string sql(std::string_view tail) {
  std::string out(kColumns);
  out += tail;
  return out;
}

// An optional text as JSON, moved out when given an rvalue.
template <class O>
Json opt(O&& v) {
  // Forwarding before the dereference lets an rvalue optional give up its string instead of
  // copying it. An empty one is written as null, so the member is still present.
  return v ? Json(*std::forward<O>(v)) : Json(nullptr);
}

// Members go straight into the object's storage in record order: no key
// look-up per member, one allocation per object. `P` is a Product lvalue or
// rvalue, so a list that is answered once can hand over its strings.
template <class P>
void write_product(Json& j, P&& p) {
  j = Json::object();
  auto& o = j.get_ref<Json::object_t&>();
  // Has to match the number of members below to keep to one allocation. Appending does not look
  // for repeated names, so a name must be written once.
  o.reserve(17);
  // p is forwarded several times, but each use takes a different member, so nothing is read after
  // being moved from.
  o.emplace_back("id", std::forward<P>(p).id);
  o.emplace_back("storeId", std::forward<P>(p).storeId);
  o.emplace_back("asin", std::forward<P>(p).asin);
  o.emplace_back("sku", std::forward<P>(p).sku);
  o.emplace_back("title", opt(std::forward<P>(p).title));
  o.emplace_back("price", p.price);
  o.emplace_back("currency", opt(std::forward<P>(p).currency));
  o.emplace_back("inventory", p.inventory);
  o.emplace_back("unitsSold", p.unitsSold);
  o.emplace_back("bsr", p.bsr);
  o.emplace_back("rating", p.rating);
  o.emplace_back("returnRate", p.returnRate);
  o.emplace_back("acos", p.acos);
  o.emplace_back("unitProfit", p.unitProfit);
  o.emplace_back("buyBox", p.buyBox);
  o.emplace_back("listingHealth", std::forward<P>(p).listingHealth);
  o.emplace_back("updatedAt", std::forward<P>(p).updatedAt);
}

}  // namespace

void to_json(Json& j, const Product& p) { write_product(j, p); }

ProductInput ProductInput::read(const Json& v) {
  RecordReader r(v, "ProductInput",
                 {"storeId", "asin", "sku", "title", "price", "currency", "inventory", "unitsSold",
                  "bsr", "rating", "returnRate", "acos", "unitProfit", "buyBox", "listingHealth"});
  ProductInput in;
  in.storeId = r.text("storeId");
  in.asin = r.text("asin");
  in.sku = r.text("sku");
  in.title = r.opt_text("title");
  in.price = r.opt_number("price");
  in.currency = r.opt_text("currency");
  in.inventory = r.opt_integer("inventory");
  in.unitsSold = r.opt_integer("unitsSold");
  in.bsr = r.opt_integer("bsr");
  in.rating = r.opt_number("rating");
  in.returnRate = r.opt_number("returnRate");
  in.acos = r.opt_number("acos");
  in.unitProfit = r.opt_number("unitProfit");
  // Absent means false; an explicit null is a type error.
  if (const Json* buy_box = r.raw("buyBox")) in.buyBox = record::read_flag(*buy_box);
  in.listingHealth = r.opt_text("listingHealth");
  return in;
}

// ---- statements ----

Result<void> upsert_product_row(AppState& state, std::string_view id, const ProductInput& in) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // SQLite needs a unique index on store_id and sku for this conflict clause. id is not among the
  // updated columns, so ?1 matters for a new row alone. The sixteen values are bound in the order
  // of the placeholders, and the time is set by the database.
  VL_TRY(conn->execute(
      "INSERT INTO product (id, store_id, asin, sku, title, price, currency, inventory, "
      "units_sold, bsr, rating, return_rate, acos, unit_profit, buy_box, listing_health, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
      "datetime('now','localtime')) "
      "ON CONFLICT(store_id, sku) DO UPDATE SET asin = excluded.asin, title = excluded.title, "
      "price = excluded.price, currency = excluded.currency, inventory = excluded.inventory, "
      "units_sold = excluded.units_sold, bsr = excluded.bsr, rating = excluded.rating, "
      "return_rate = excluded.return_rate, acos = excluded.acos, "
      "unit_profit = excluded.unit_profit, buy_box = excluded.buy_box, "
      "listing_health = excluded.listing_health, updated_at = datetime('now','localtime')",
      id, in.storeId, in.asin, in.sku, in.title, in.price, in.currency, in.inventory, in.unitsSold,
      in.bsr, in.rating, in.returnRate, in.acos, in.unitProfit, in.buyBox ? 1 : 0,
      in.listingHealth.value_or("good")));
  return Ok();
}

Result<std::optional<Product>> query_product_by_asin(AppState& state, std::string_view store_id,
                                                     std::string_view asin) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // Rows are unique by SKU, not by ASIN, so several may match; LIMIT 1 takes one of them.
  return conn->query_optional(sql(" WHERE store_id = ?1 AND asin = ?2 LIMIT 1"), product_from,
                              store_id, asin);
}

Result<std::vector<Product>> query_products(AppState& state,
                                            const std::optional<std::string>& store_id) {
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  // SQLite sorts NULL below any number, so descending order puts unknown sales at the end.
  return query_filtered(*conn, kColumns, "units_sold DESC", product_from, store_id);
}

Result<void> for_each_product(AppState& state, const std::optional<std::string>& store_id,
                              const std::function<void(const Product&)>& each) {
  // The lock is held until the last row is done, so the callback runs under it and should not call
  // functions that take it.
  VL_ASSIGN_OR_RETURN(auto conn, lock_connection(state));
  VL_ASSIGN_OR_RETURN(auto rows, query_filtered(
                                     *conn, kColumns, "units_sold DESC",
                                     [&](const Row& r) {
                                       each(product_from(r));
                                       // The row callback has to return something; one char per
                                       // row is collected in place of the product.
                                       return '\0';
                                     },
                                     store_id));
  (void)rows;
  return Ok();
}

// ---- operations ----

Result<Product> get_product(AppState& state, std::string_view store_id, std::string_view asin) {
  VL_ASSIGN_OR_RETURN(auto found, query_product_by_asin(state, store_id, asin));
  if (!found) return AppError::not_found("商品 " + std::string(asin) + " 不存在");
  return std::move(*found);
}

Result<std::string> upsert_product(AppState& state, const ProductInput& input) {
  // Both halves of the conflict key are required before anything is looked up or written.
  if (text::is_blank(input.sku) || text::is_blank(input.storeId)) {
    return AppError::invalid_input("store_id / sku 不能为空");
  }
  // The found product's id is reused only when it is the same SKU. When the
  // SKU already exists under another ASIN the row is updated in place and
  // keeps its id, so the answered id then names no row.
  VL_ASSIGN_OR_RETURN(auto existing, query_product_by_asin(state, input.storeId, input.asin));
  // Suppose the ASIN is stored under SKU A1 with id 7. Input for A1 reuses 7 and updates that row.
  // Input for B2 with the same ASIN gets a new id, because 7 belongs to the A1 row.
  std::string id = existing && existing->sku == input.sku ? existing->id : text::new_uuid();
  VL_TRY(upsert_product_row(state, id, input));
  return id;
}

}  // namespace velstrand::services::product
