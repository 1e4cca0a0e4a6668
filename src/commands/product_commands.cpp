// Products of the stores.
#include "commands/modules.h"
#include "services/product.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace product = services::product;

void register_product_commands(CommandTable& t) {
  t.add("list_products", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    auto products = product::query_products(c.state(), store_id);
    if (!products.ok()) return reject(products.error());
    // Lists can be long: hand the texts over instead of copying them.
    return Answer{true, product::products_json(std::move(products).value())};
  });
  t.add("get_product", [](const Call& c) {
    auto store_id = c.text("storeId");
    auto asin = c.text("asin");
    return answer(product::get_product(c.state(), store_id, asin));
  });
  t.add("upsert_product", [](const Call& c) {
    auto input = c.record<product::ProductInput>();
    return answer(product::upsert_product(c.state(), input));
  });
}

}  // namespace velstrand::commands
