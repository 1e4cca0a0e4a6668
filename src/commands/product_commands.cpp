// Products of the stores.
#include "commands/modules.h"
#include "services/product.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace product = services::product;

// Single products go through answer and its conversion to Json, while the list is written by hand
// as text. A field added to Product therefore appears in list_products only once a member line is
// added for it.
void register_product_commands(CommandTable& t) {
  t.add("list_products", [](const Call& c) {
    auto store_id = c.opt_text("storeId");
    // Lists can be long: each row goes straight into the answer's text.
    JsonTextWriter w;
    w.begin_array();
    // The callback appends one object per product to w, in the order the service delivers them; no
    // products leave the text as [].
    auto done = product::for_each_product(c.state(), store_id, [&w](const product::Product& p) {
      w.begin_object();
      // Members appear in the text in the order of these calls.
      w.member("id", p.id);
      w.member("storeId", p.storeId);
      w.member("asin", p.asin);
      w.member("sku", p.sku);
      w.member("title", p.title);
      w.member("price", p.price);
      w.member("currency", p.currency);
      w.member("inventory", p.inventory);
      w.member("unitsSold", p.unitsSold);
      w.member("bsr", p.bsr);
      w.member("rating", p.rating);
      w.member("returnRate", p.returnRate);
      w.member("acos", p.acos);
      w.member("unitProfit", p.unitProfit);
      w.member("buyBox", p.buyBox);
      w.member("listingHealth", p.listingHealth);
      w.member("updatedAt", p.updatedAt);
      w.end_object();
    });
    // Comes before take, so a query failing halfway drops the unfinished text and sends only the
    // error.
    if (!done.ok()) return reject(done.error());
    w.end_array();
    return Answer{true, w.take()};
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
