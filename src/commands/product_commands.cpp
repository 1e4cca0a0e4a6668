// Products of the stores.
#include "commands/modules.h"
#include "core/app_state.h"
#include "services/product.h"

namespace velstrand::commands {

namespace product = services::product;

void register_product_commands(CommandTable& t) {
  t.add("list_products", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    return answer(product::query_products(c.state(), store_id));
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
