// Product commands through the dispatcher on a real data folder: the upsert
// on store and SKU with the id it answers, the look-up by ASIN, the list by
// units sold, and the argument rules of ProductInput.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand {
namespace {

using testing::DispatcherTest;

// Drives the product commands end to end and checks the outcome through a second path. A test
// stores rows with upsert(), which returns the answered id, then reads them back with product(),
// which finds by store and ASIN, or with skus(), which turns a list into comparable text.
// product_rows() counts the table directly, so a refused or doubled write shows whatever the
// command answered. An answered id is not proof of a stored row, so tests compare it with the id a
// read returns.
class ProductTest : public DispatcherTest {
 protected:
  std::string upsert(Json input) {
    return ok("upsert_product", {{"input", std::move(input)}}).get<std::string>();
  }

  Json product(const std::string& store, const std::string& asin) {
    return ok("get_product", {{"storeId", store}, {"asin", asin}});
  }

  int64_t product_rows() { return scalar("SELECT COUNT(*) FROM product"); }

  // Joins store and SKU, as in s1/d, so that one vector comparison checks the order of a list and
  // its store filter together.
  static std::vector<std::string> skus(const Json& list) {
    std::vector<std::string> out;
    for (const auto& p : list)
      out.push_back(p["storeId"].get<std::string>() + "/" + p["sku"].get<std::string>());
    return out;
  }
};

TEST_F(ProductTest, NewProductGetsAUuidAndDefaults) {
  std::string id = upsert({{"storeId", "s1"}, {"asin", "B001"}, {"sku", "SKU-1"}});
  // UUID text is 36 characters with its hyphens. Index 14, just after the second hyphen, holds the
  // version digit, and 4 marks a random UUID.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');

  Json p = product("s1", "B001");
  std::vector<std::string> keys;
  for (auto& [k, v] : p.items()) keys.push_back(k);
  // The names are not in alphabetical order, so this pins the order in which members are sent as
  // well as their spelling.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "storeId", "asin", "sku", "title", "price",
                                            "currency", "inventory", "unitsSold", "bsr", "rating",
                                            "returnRate", "acos", "unitProfit", "buyBox",
                                            "listingHealth", "updatedAt"}));
  EXPECT_EQ(p["id"], id);
  for (const char* k : {"title", "price", "currency", "inventory", "unitsSold", "bsr", "rating",
                        "returnRate", "acos", "unitProfit"}) {
    EXPECT_TRUE(p[k].is_null()) << k;
  }
  EXPECT_EQ(p["buyBox"], false);
  EXPECT_EQ(p["listingHealth"], "good");
}

TEST_F(ProductTest, UpsertOnStoreAndSku) {
  Json full = {{"storeId", "s1"},   {"asin", "B001"},     {"sku", "SKU-1"},
               {"title", " 水杯 "}, {"price", 19.99},     {"currency", "USD"},
               {"inventory", 12},   {"unitsSold", 300},   {"bsr", 1500},
               {"rating", 4.5},     {"returnRate", 0.02}, {"acos", 0.25},
               {"unitProfit", 3.5}, {"buyBox", true},     {"listingHealth", "suppressed"}};
  std::string id = upsert(full);
  Json p = product("s1", "B001");
  // The title was sent with a space at both ends and must come back that way: unlike store and
  // SKU, it gets no trimmed check.
  for (auto& [k, v] : full.items()) EXPECT_EQ(p[k], v) << k;

  // Same store, ASIN and SKU: the same id, every column replaced; absent
  // members overwrite with null, false and "good".
  EXPECT_EQ(upsert({{"storeId", "s1"}, {"asin", "B001"}, {"sku", "SKU-1"}, {"price", 21}}), id);
  p = product("s1", "B001");
  EXPECT_EQ(p["id"], id);
  EXPECT_EQ(p["price"], 21.0);
  EXPECT_TRUE(p["title"].is_null());
  EXPECT_TRUE(p["unitsSold"].is_null());
  EXPECT_EQ(p["buyBox"], false);
  EXPECT_EQ(p["listingHealth"], "good");

  // The SKU held under another ASIN: that row is updated and keeps its id,
  // the answer is a fresh id that names no row.
  std::string answered = upsert({{"storeId", "s1"}, {"asin", "B002"}, {"sku", "SKU-1"}});
  EXPECT_NE(answered, id);
  EXPECT_EQ(product("s1", "B002")["id"], id);
  // The row moved from B001 to B002, so the old ASIN finds nothing although no row was deleted.
  EXPECT_EQ(err("get_product", {{"storeId", "s1"}, {"asin", "B001"}})["code"], "NOT_FOUND");
  EXPECT_EQ(product_rows(), 1);

  // Same ASIN, another SKU: a second row.
  upsert({{"storeId", "s1"}, {"asin", "B002"}, {"sku", "SKU-2"}});
  EXPECT_EQ(product_rows(), 2);
}

TEST_F(ProductTest, BlankStoreOrSkuIsRefusedEmptyAsinIsNot) {
  const Json refused = {{"code", "INVALID_INPUT"},
                        {"message", "参数无效: store_id / sku 不能为空"}};
  // U+3000 is the ideographic space, so the blank check must cover more than ASCII whitespace. One
  // blank field is enough, and the message is the same for either.
  const std::vector<Json> inputs = {
      {{"storeId", "  "}, {"asin", "B1"}, {"sku", "K"}},
      {{"storeId", "s1"}, {"asin", "B1"}, {"sku", "\u3000"}},
      {{"storeId", ""}, {"asin", "B1"}, {"sku", ""}},
  };
  for (const auto& in : inputs) EXPECT_EQ(err("upsert_product", {{"input", in}}), refused);
  EXPECT_EQ(product_rows(), 0);

  std::string id = upsert({{"storeId", "s1"}, {"asin", ""}, {"sku", "K"}});
  EXPECT_EQ(product("s1", "")["id"], id);
}

TEST_F(ProductTest, GetProductNotFoundNamesTheAsin) {
  upsert({{"storeId", "s1"}, {"asin", "B001"}, {"sku", "K"}});
  // B001 exists in s1 but is asked for in s2: the store is part of the look-up, while the message
  // names just the ASIN.
  EXPECT_EQ(err("get_product", {{"storeId", "s2"}, {"asin", "B001"}}),
            (Json{{"code", "NOT_FOUND"}, {"message", "未找到: 商品 B001 不存在"}}));
  EXPECT_EQ(err("get_product", {{"storeId", "s1"}, {"asin", "B404"}})["message"],
            "未找到: 商品 B404 不存在");
}

TEST_F(ProductTest, ListsBestSellersFirstAndUnknownUnitsLast) {
  upsert({{"storeId", "s1"}, {"asin", "A"}, {"sku", "a"}, {"unitsSold", 5}});
  upsert({{"storeId", "s2"}, {"asin", "B"}, {"sku", "b"}, {"unitsSold", 50}});
  upsert({{"storeId", "s1"}, {"asin", "C"}, {"sku", "c"}});
  upsert({{"storeId", "s1"}, {"asin", "D"}, {"sku", "d"}, {"unitsSold", 500}});
  // A negative count is still a known number, so it sorts below 5 yet above the missing count of
  // s1/c.
  upsert({{"storeId", "s2"}, {"asin", "E"}, {"sku", "e"}, {"unitsSold", -1}});

  EXPECT_EQ(skus(ok("list_products", {{"storeId", "s1"}})),
            (std::vector<std::string>{"s1/d", "s1/a", "s1/c"}));
  EXPECT_EQ(skus(ok("list_products")),
            (std::vector<std::string>{"s1/d", "s2/b", "s1/a", "s2/e", "s1/c"}));
  // Null means no filter, the same as leaving storeId out, but an empty string is a filter that
  // matches no store here.
  EXPECT_EQ(ok("list_products", {{"storeId", nullptr}}), ok("list_products"));
  EXPECT_EQ(ok("list_products", {{"storeId", "s9"}}), Json::array());
  EXPECT_EQ(ok("list_products", {{"storeId", ""}}), Json::array());
}

TEST_F(ProductTest, ArgumentReaderRules) {
  const Json base = {{"storeId", "s1"}, {"asin", "B1"}, {"sku", "K"}};
  struct Case {
    const char* member;
    Json value;
    std::string reason;
  };
  // Each case spoils one member of a valid input. A null SKU fails on its type, whereas a blank
  // one passes the reader and is refused later with INVALID_INPUT.
  const std::vector<Case> cases = {
      {"inventory", 12.5, "invalid type: floating point `12.5`, expected i64"},
      {"buyBox", nullptr, "invalid type: null, expected a boolean"},
      {"price", "9.9", "invalid type: string \"9.9\", expected f64"},
      {"sku", nullptr, "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    Json in = base;
    in[c.member] = c.value;
    // Reader errors are plain strings, not objects with code and message.
    EXPECT_EQ(err("upsert_product", {{"input", in}}),
              "invalid args `input` for command `upsert_product`: " + c.reason)
        << c.member;
  }
  EXPECT_EQ(product_rows(), 0);

  Json in = base;
  in["inventory"] = 12;
  in["unknownMember"] = "ignored";
  upsert(in);
  EXPECT_EQ(product("s1", "B1")["inventory"], 12);
}

}  // namespace
}  // namespace velstrand
