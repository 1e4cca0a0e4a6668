// VAT commands through the dispatcher on a real data folder: upserts on the
// natural key, the list order and store filter, and the VAT summary on the
// gross and net bases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velstrand::testing {
namespace {

// Both stores sit on the same marketplace; the country of a record comes from the input, not from
// its store.
class TaxTest : public DispatcherTest {
 protected:
  void SetUp() override {
    // The base runs first because add_stores needs the opened database.
    DispatcherTest::SetUp();
    add_stores({"store-de", "store-jp"}, "A1PA6795UKMFR9");
  }

  // Returns the id the command answers with. When the input lands on an existing record, this is
  // not the id stored in the row.
  std::string upsert(const Json& input) {
    return ok("upsert_tax", {{"input", input}}).get<std::string>();
  }

  // Gives a null value when there is no row, so the caller's comparison fails instead of indexing
  // an empty array.
  Json only_record(const std::string& store) {
    auto rows = ok("list_tax", {{"storeId", store}});
    EXPECT_EQ(rows.size(), 1u) << rows.dump();
    return rows.empty() ? Json() : rows[0];
  }
};

TEST_F(TaxTest, UpsertOnSameKeyKeepsFirstIdAndReplacesTheFigures) {
  Json input = {{"storeId", "store-de"}, {"countryCode", "DE"},    {"taxType", "VAT"},
                {"taxRate", 0.19},       {"grossSales", 1190},     {"facilitated", true},
                {"period", "2026-Q2"},   {"dueDate", "2026-07-31"}};
  auto first = upsert(input);
  EXPECT_EQ(only_record("store-de"), Json::parse(R"({"id":")" + first + R"(",
      "storeId":"store-de","countryCode":"DE","taxType":"VAT","taxRate":0.19,"grossSales":1190.0,
      "currency":"EUR","facilitated":true,"period":"2026-Q2","dueDate":"2026-07-31"})"));

  // Store, country, tax type and period stay as they were, so the second upsert meets the first
  // row while the other members change.
  input["taxRate"] = 0.07;
  input["grossSales"] = 535;
  input["currency"] = "JPY";
  input["facilitated"] = false;
  input["dueDate"] = "2026-08-10";
  auto second = upsert(input);
  // The command answers with a new id although the row keeps the first one, so the second id finds
  // no record.
  EXPECT_NE(first, second);
  EXPECT_EQ(only_record("store-de"), Json::parse(R"({"id":")" + first + R"(",
      "storeId":"store-de","countryCode":"DE","taxType":"VAT","taxRate":0.07,"grossSales":535.0,
      "currency":"JPY","facilitated":false,"period":"2026-Q2","dueDate":"2026-08-10"})"));

  // Without a currency the stored one goes back to EUR.
  input.erase("currency");
  // Leaving the currency out does not preserve the stored "JPY"; the default is written over it.
  upsert(input);
  EXPECT_EQ(only_record("store-de")["currency"], "EUR");
}

TEST_F(TaxTest, MinimalInputTakesDefaultsAndRecordsWithoutPeriodNeverMerge) {
  // An empty taxType is accepted, but the key itself has to be present, as the argument reader
  // test below shows.
  Json input = {{"storeId", "store-jp"}, {"countryCode", "JP"}, {"taxType", ""}};
  auto id = upsert(input);
  EXPECT_EQ(only_record("store-jp"), Json::parse(R"({"id":")" + id + R"(",
      "storeId":"store-jp","countryCode":"JP","taxType":"","taxRate":0.0,"grossSales":0.0,
      "currency":"EUR","facilitated":false,"period":null,"dueDate":null})"));
  // A record without a period matches no earlier one, so repeating the same input adds a second
  // row.
  upsert(input);
  EXPECT_EQ(ok("list_tax", {{"storeId", "store-jp"}}).size(), 2u);

  // Only a missing currency becomes EUR; an empty string is stored as given.
  input["currency"] = "";
  input["period"] = "2026-Q3";
  upsert(input);
  // The store now has three rows, so the loop searches by period. The flag makes the test fail if
  // no row matched and the currency was never compared.
  bool found = false;
  for (const auto& r : ok("list_tax", {{"storeId", "store-jp"}})) {
    if (r["period"] == "2026-Q3") {
      EXPECT_EQ(r["currency"], "");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(TaxTest, FacilitatedIsStoredAsAnIntegerAndAnyNonZeroReadsTrue) {
  upsert(
      {{"storeId", "store-de"}, {"countryCode", "DE"}, {"taxType", "VAT"}, {"facilitated", true}});
  {
    // The inner block gives the connection back before only_record goes through the dispatcher
    // again.
    auto conn = lock_connection(state());
    ASSERT_TRUE(conn.ok());
    // typeof tells an integer 1 from a text or real value that would also read as 1. The table
    // holds one row, so no filter is needed.
    auto stored = (*conn)->query_row(
        "SELECT facilitated, typeof(facilitated) FROM tax_record",
        [](const database::Row& r) { return std::to_string(r.int64(0)) + " " + r.text(1); });
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, "1 integer");
    // The command takes only booleans here, so a value of 2 has to be written directly.
    ASSERT_TRUE((*conn)->execute("UPDATE tax_record SET facilitated = 2").ok());
  }
  EXPECT_EQ(only_record("store-de")["facilitated"], true);
}

TEST_F(TaxTest, UpsertRefusesBlankStoreOrCountry) {
  // Blank covers more than the empty string: spaces, a tab and the ideographic space U+3000, which
  // trimming only ASCII whitespace would let through.
  const std::vector<Json> inputs = {
      {{"storeId", "store-de"}, {"countryCode", "  "}, {"taxType", "VAT"}},
      {{"storeId", "store-de"}, {"countryCode", "\u3000"}, {"taxType", "VAT"}},
      {{"storeId", ""}, {"countryCode", "DE"}, {"taxType", "VAT"}},
      {{"storeId", "\t"}, {"countryCode", "DE"}, {"taxType", "VAT"}},
  };
  for (const auto& input : inputs) {
    EXPECT_EQ(err("upsert_tax", {{"input", input}}),
              (Json{{"code", "INVALID_INPUT"},
                    {"message", "参数无效: store_id / country_code 不能为空"}}))
        << input.dump();
  }
  // The refusals left no rows behind.
  EXPECT_TRUE(ok("list_tax").empty());
}

TEST_F(TaxTest, InputMembersAreCheckedByTheArgumentReader) {
  struct Case {
    Json input;
    std::string reason;
  };
  // Each input has one fault: a missing key or a value of the wrong type. Numbers are not taken as
  // booleans or strings, nor is "0.19" taken as a number.
  const std::vector<Case> cases = {
      {{{"storeId", "s"}, {"countryCode", "DE"}}, "missing field `taxType`"},
      {{{"storeId", "s"}, {"countryCode", "DE"}, {"taxType", "VAT"}, {"facilitated", 1}},
       "invalid type: integer `1`, expected a boolean"},
      {{{"storeId", "s"}, {"countryCode", "DE"}, {"taxType", "VAT"}, {"taxRate", "0.19"}},
       "invalid type: string \"0.19\", expected f64"},
      {{{"storeId", "s"}, {"countryCode", "DE"}, {"taxType", "VAT"}, {"currency", 978}},
       "invalid type: integer `978`, expected a string"},
  };
  for (const auto& c : cases) {
    // These rejections are plain strings, unlike the object with code and message that blank
    // fields produce.
    EXPECT_EQ(err("upsert_tax", {{"input", c.input}}),
              "invalid args `input` for command `upsert_tax`: " + c.reason);
  }
  EXPECT_TRUE(ok("list_tax").empty());
}

TEST_F(TaxTest, ListOrdersByCountryCodeAndFiltersByStore) {
  // Inserted out of order and with the stores mixed, so rows listed in insertion order would fail
  // the checks below.
  for (const auto& [store, country] : std::vector<std::pair<std::string, std::string>>{
           {"store-jp", "US"}, {"store-de", "de"}, {"store-jp", "JP"}, {"store-de", "DE"}}) {
    upsert({{"storeId", store}, {"countryCode", country}, {"taxType", "VAT"}, {"period", "Q"}});
  }
  auto countries = [](const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["countryCode"].get<std::string>());
    return out;
  };
  // The order is by character code, so upper case comes before lower case and "de" follows "US".
  EXPECT_EQ(countries(ok("list_tax")), (std::vector<std::string>{"DE", "JP", "US", "de"}));
  // A null store means no filter, the same as leaving the key out.
  EXPECT_EQ(countries(ok("list_tax", {{"storeId", nullptr}})),
            (std::vector<std::string>{"DE", "JP", "US", "de"}));
  EXPECT_EQ(countries(ok("list_tax", {{"storeId", "store-de"}})),
            (std::vector<std::string>{"DE", "de"}));
  EXPECT_EQ(countries(ok("list_tax", {{"storeId", "store-jp"}})),
            (std::vector<std::string>{"JP", "US"}));
  // An empty store id is a real filter that matches nothing; it does not mean all stores.
  EXPECT_TRUE(ok("list_tax", {{"storeId", ""}}).empty());

  // The summary lists its regions in the same order under the same filter.
  EXPECT_EQ(countries(ok("tax_summary", Json::object())["regions"]),
            (std::vector<std::string>{"DE", "JP", "US", "de"}));
  EXPECT_EQ(countries(ok("tax_summary", {{"storeId", "store-jp"}})["regions"]),
            (std::vector<std::string>{"JP", "US"}));
}

// At rate 0.19, gross sales of 119 are 119 / 1.19 = 100 net, which leaves 19 of VAT. The basis
// changes only the sales figure shown.
TEST_F(TaxTest, SummarySalesFollowTheBasisAndVatIsTheSameOnBoth) {
  auto id = upsert({{"storeId", "store-de"},
                    {"countryCode", "DE"},
                    {"taxType", "VAT"},
                    {"taxRate", 0.19},
                    {"grossSales", 119},
                    {"period", "2026-Q2"},
                    {"dueDate", "2026-07-31"}});
  struct Case {
    Json basis;  // null: key left out
    double sales;
  };
  // Only the exact values "net" and "不含税" select net sales. Other case, a trailing space, an empty
  // string or no basis at all give the gross 119.
  const std::vector<Case> cases = {
      {nullptr, 119}, {"gross", 119}, {"含税", 119}, {"NET", 119},    {"Net", 119},
      {"", 119},      {"net ", 119},  {"net", 100},  {"不含税", 100},
  };
  for (const auto& c : cases) {
    Json args = {{"storeId", "store-de"}};
    if (!c.basis.is_null()) args["basis"] = c.basis;
    auto s = ok("tax_summary", args);
    ASSERT_EQ(s["regions"].size(), 1u);
    EXPECT_EQ(s["regions"][0], Json::parse(R"({"id":")" + id + R"(","countryCode":"DE",
        "taxType":"VAT","taxRate":0.19,"currency":"EUR","sales":)" +
                                           Json(c.sales).dump() + R"(,"vatAmount":19.0,
        "facilitated":false,"period":"2026-Q2","dueDate":"2026-07-31"})"))
        << "basis " << c.basis.dump();
    EXPECT_EQ(s["totalVat"], 19.0);
    EXPECT_EQ(s["facilitatedVat"], 0.0);
    // The record is not facilitated, so its whole VAT counts as self-declared.
    EXPECT_EQ(s["selfDeclareVat"], 19.0);
  }
  // An explicit null basis must give the same answer as no basis.
  EXPECT_EQ(ok("tax_summary", {{"storeId", "store-de"}, {"basis", nullptr}}),
            ok("tax_summary", {{"storeId", "store-de"}}));
}

// Sales pass through unchanged on both bases. Applying the net formula to -0.1 would give 250.5 /
// 0.9, about 278.33, and a negative VAT, so rates at or below zero need their own case.
TEST_F(TaxTest, ZeroOrNegativeRateHasNoVat) {
  for (double rate : {0.0, -0.1}) {
    // These stores were not added by SetUp, yet the upsert succeeds: a tax record does not need an
    // existing store.
    std::string store = rate == 0 ? "zero" : "negative";
    upsert({{"storeId", store},
            {"countryCode", "US"},
            {"taxType", "sales_tax"},
            {"taxRate", rate},
            {"grossSales", 250.5}});
    for (const char* basis : {"gross", "net"}) {
      auto s = ok("tax_summary", {{"storeId", store}, {"basis", basis}});
      EXPECT_EQ(s["regions"][0]["sales"], 250.5) << store << " " << basis;
      EXPECT_EQ(s["regions"][0]["vatAmount"], 0.0) << store << " " << basis;
      EXPECT_EQ(s["totalVat"], 0.0);
    }
  }
}

// The first record yields 119 - 119 / 1.19 = 19 of VAT and the second 120 - 120 / 1.2 = 20. The
// facilitated 19 and the self-declared 20 add up to the total.
TEST_F(TaxTest, TotalsSplitFacilitatedFromSelfDeclaredAcrossCurrencies) {
  upsert({{"storeId", "store-de"},
          {"countryCode", "DE"},
          {"taxType", "VAT"},
          {"taxRate", 0.19},
          {"grossSales", 119},
          {"facilitated", true},
          {"period", "2026-Q2"}});
  upsert({{"storeId", "store-jp"},
          {"countryCode", "JP"},
          {"taxType", "GST"},
          {"taxRate", 0.2},
          {"grossSales", 120},
          {"currency", "JPY"},
          {"period", "2026-Q2"}});
  auto all = ok("tax_summary", {{"basis", "net"}});
  // The total is 19 EUR plus 20 JPY added as bare numbers, with no conversion; only the regions
  // carry a currency.
  EXPECT_EQ(all["totalVat"], 39.0);
  EXPECT_EQ(all["facilitatedVat"], 19.0);
  EXPECT_EQ(all["selfDeclareVat"], 20.0);
  // An ASSERT, because the lines below index both regions. DE sorts before JP, so JP is at index
  // 1.
  ASSERT_EQ(all["regions"].size(), 2u);
  EXPECT_EQ(all["regions"][1]["currency"], "JPY");
  EXPECT_EQ(all["regions"][1]["sales"], 100.0);
  EXPECT_EQ(all["regions"][1]["vatAmount"], 20.0);
  EXPECT_EQ(all["regions"][0]["facilitated"], true);

  // The totals follow the store filter too, so the facilitated VAT of store-de drops out.
  auto jp = ok("tax_summary", {{"storeId", "store-jp"}});
  EXPECT_EQ(jp["totalVat"], 20.0);
  EXPECT_EQ(jp["facilitatedVat"], 0.0);
  EXPECT_EQ(jp["selfDeclareVat"], 20.0);
}

TEST_F(TaxTest, SummaryOfNothingIsZero) {
  // With no matching records the regions are an empty array, not null or a missing key.
  const Json empty = {{"totalVat", 0.0},
                      {"facilitatedVat", 0.0},
                      {"selfDeclareVat", 0.0},
                      {"regions", Json::array()}};
  EXPECT_EQ(ok("tax_summary", Json::object()), empty);
  upsert({{"storeId", "store-de"},
          {"countryCode", "DE"},
          {"taxType", "VAT"},
          {"taxRate", 0.19},
          {"grossSales", 119}});
  // A record now exists, so these answers are empty because of the store filter and not because
  // the table is.
  EXPECT_EQ(ok("tax_summary", {{"storeId", ""}}), empty);
  EXPECT_EQ(ok("tax_summary", {{"storeId", "store-jp"}, {"basis", "net"}}), empty);
}

}  // namespace
}  // namespace velstrand::testing
