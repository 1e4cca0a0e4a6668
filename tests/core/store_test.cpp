// Store, store group, marketplace and seller authorisation commands through
// the dispatcher on a real data folder: soft deletion, defaults, checks in
// order, foreign keys, list order, and the encrypted seller credential.
#include "services/store.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "crypto/vault.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

using testing::DispatcherTest;

// Builds each command input from a small valid default, overrides single members, and compares
// whole answers or whole error objects. The stores hang on a seller account that the fixture
// inserts, because foreign keys are enforced. Deletion only marks a row, so a deleted group still
// satisfies a foreign key although commands no longer show it. The authorisation tests extend the
// same fixture with a captured log, and search answers, stored rows and log text for the two
// secrets.
const std::string kUS = "ATVPDKIKX0DER";
const std::string kDE = "A1PA6795UKMFR9";
// The text does not say which key failed, so one value serves for an unknown seller, marketplace
// or group.
const Json kFkError = {{"code", "DATABASE_ERROR"},
                       {"message", "数据库错误: FOREIGN KEY constraint failed"}};

Json invalid(const std::string& text) {
  return {{"code", "INVALID_INPUT"}, {"message", "参数无效: " + text}};
}
Json not_found(const std::string& text) {
  return {{"code", "NOT_FOUND"}, {"message", "未找到: " + text}};
}

// Seeds seller-1, the account that store_input refers to. Without it each valid create_store would
// fail on the foreign key. It also means that counts of seller_account start at 1.
class StoreTest : public DispatcherTest {
 protected:
  void SetUp() override {
    // Must come first: state(), used just below, is provided by the base fixture.
    DispatcherTest::SetUp();
    ASSERT_TRUE(
        services::store::insert_seller_account_row(state(), "seller-1", "卖家一", "NA", {}, "ref")
            .ok());
  }

  // Members in extra replace the defaults or are added to them: passing marketplaceId kDE replaces
  // kUS. Group, status and sort order are left out, so a plain input also exercises their
  // defaults.
  Json store_input(const std::string& name, Json extra = Json::object()) {
    Json in = {{"sellerId", "seller-1"},
               {"marketplaceId", kUS},
               {"displayName", name},
               {"currency", "USD"}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return in;
  }

  std::string create(const std::string& name, Json extra = Json::object()) {
    return ok("create_store", {{"input", store_input(name, std::move(extra))}}).get<std::string>();
  }

  std::string create_group(const std::string& name) {
    return ok("create_store_group", {{"input", {{"name", name}}}}).get<std::string>();
  }

  std::vector<std::string> names_of(const Json& stores) {
    std::vector<std::string> out;
    for (const auto& s : stores) out.push_back(s["displayName"]);
    return out;
  }
};

TEST_F(StoreTest, CreateGetUpdateAndSoftDelete) {
  std::string id = create("  主店  ");
  Json got = ok("get_store", {{"id", id}});

  std::vector<std::string> keys;
  for (auto& [k, v] : got.items()) keys.push_back(k);
  // Comparing vectors checks the order of the members too. The last five are not part of the input
  // but are looked up through the ids: kUS gives countryCode "US", and seller-1 gives sellerName.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id", "sellerId", "marketplaceId", "groupId", "displayName", "currency",
                      "status", "sortOrder", "createdAt", "updatedAt", "deletedAt", "countryCode",
                      "marketplaceName", "region", "groupName", "sellerName"}));
  EXPECT_EQ(got["id"], id);
  EXPECT_EQ(got["displayName"], "  主店  ");  // stored untrimmed
  EXPECT_EQ(got["status"], "active");
  EXPECT_EQ(got["sortOrder"], 0);
  EXPECT_TRUE(got["groupId"].is_null());
  EXPECT_TRUE(got["deletedAt"].is_null());
  EXPECT_TRUE(got["groupName"].is_null());
  EXPECT_EQ(got["countryCode"], "US");
  EXPECT_EQ(got["marketplaceName"], "美国");
  EXPECT_EQ(got["region"], "NA");
  EXPECT_EQ(got["sellerName"], "卖家一");

  EXPECT_TRUE(ok("update_store", {{"id", id},
                                  {"input", store_input("改名", {{"marketplaceId", kDE},
                                                                 {"currency", "EUR"},
                                                                 {"status", "paused"},
                                                                 {"sortOrder", 5}})}})
                  .is_null());
  got = ok("get_store", {{"id", id}});
  EXPECT_EQ(got["displayName"], "改名");
  // Not sent in the update; it follows from the new marketplace id.
  EXPECT_EQ(got["countryCode"], "DE");
  EXPECT_EQ(got["status"], "paused");
  EXPECT_EQ(got["sortOrder"], 5);

  // An update without status and sort order puts the defaults back.
  ok("update_store", {{"id", id}, {"input", store_input("改名")}});
  got = ok("get_store", {{"id", id}});
  EXPECT_EQ(got["status"], "active");
  EXPECT_EQ(got["sortOrder"], 0);

  EXPECT_TRUE(ok("delete_store", {{"id", id}}).is_null());
  // The row is still in the table with deleted_at set, while the list below no longer shows it.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM store WHERE deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(ok("list_stores"), Json::array());

  // For reading, updating and a second delete, a deleted id is answered as if it had never
  // existed.
  const Json gone = not_found("店铺 '" + id + "' 不存在");
  EXPECT_EQ(err("get_store", {{"id", id}}), gone);
  EXPECT_EQ(err("update_store", {{"id", id}, {"input", store_input("x")}}), gone);
  EXPECT_EQ(err("delete_store", {{"id", id}}), gone);
}

TEST_F(StoreTest, StoreChecksRunInOrderBeforeAnything) {
  struct Case {
    Json input;
    std::string message;
  };
  const std::vector<Case> cases = {
      {store_input(" \u3000", {{"sellerId", " "}, {"marketplaceId", ""}}), "店铺名称不能为空"},
      {store_input("店", {{"sellerId", "\t"}, {"marketplaceId", ""}}), "卖家账户不能为空"},
      {store_input("店", {{"marketplaceId", "  "}}), "站点不能为空"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(err("create_store", {{"input", c.input}}), invalid(c.message)) << c.input.dump();
    // The input is checked before the id is looked up.
    EXPECT_EQ(err("update_store", {{"id", "no-such-store"}, {"input", c.input}}),
              invalid(c.message));
  }
  // None of the refused inputs left a row behind.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM store"), 0);

  // A missing member is the argument reader's business, not the check's.
  Json without_name = store_input("x");
  without_name.erase("displayName");
  // The answer is a bare string here, not an object with code and message as for the checks above.
  EXPECT_EQ(err("create_store", {{"input", without_name}}),
            "invalid args `input` for command `create_store`: missing field `displayName`");
}

TEST_F(StoreTest, ForeignKeysAreEnforcedAndDeletedParentsStillCount) {
  // "XX" is not blank, so it passes the input checks and is stopped only by the database.
  EXPECT_EQ(err("create_store", {{"input", store_input("a", {{"marketplaceId", "XX"}})}}),
            kFkError);
  EXPECT_EQ(err("create_store", {{"input", store_input("a", {{"sellerId", "nobody"}})}}), kFkError);
  EXPECT_EQ(err("create_store", {{"input", store_input("a", {{"groupId", "no-group"}})}}),
            kFkError);

  std::string group = create_group("旧分组");
  ok("delete_store_group", {{"id", group}});
  // The deleted group's row still exists, so the foreign key is satisfied and the store is
  // created.
  std::string id = create("a", {{"groupId", group}});
  EXPECT_EQ(err("update_store", {{"id", id}, {"input", store_input("a", {{"groupId", "nope"}})}}),
            kFkError);
}

TEST_F(StoreTest, DeletedGroupLeavesStoresListedWithNullGroupName) {
  std::string group = create_group("品牌A");
  std::string in_group = create("组内", {{"groupId", group}});
  create("组外");

  Json listed = ok("list_stores", {{"groupId", group}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["groupName"], "品牌A");

  ok("delete_store_group", {{"id", group}});
  // The filter compares the id kept in the store, so the store is still found. The name is null
  // because a deleted group no longer supplies one.
  listed = ok("list_stores", {{"groupId", group}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], in_group);
  EXPECT_EQ(listed[0]["groupId"], group);
  EXPECT_TRUE(listed[0]["groupName"].is_null());

  // Absent and null mean no filter; the empty text filters on itself.
  EXPECT_EQ(ok("list_stores").size(), 2u);
  EXPECT_EQ(ok("list_stores", {{"groupId", nullptr}}), ok("list_stores"));
  // A store without a group holds null, which is not equal to the empty text, so neither of the
  // two stores matches.
  EXPECT_EQ(ok("list_stores", {{"groupId", ""}}), Json::array());
}

TEST_F(StoreTest, StoresAreListedBySortOrderThenCreationTime) {
  // Created before "early" with the same sort order, so listing by insertion would give the wrong
  // result.
  std::string late = create("late", {{"sortOrder", 1}});
  std::string early = create("early", {{"sortOrder", 1}});
  create("first", {{"sortOrder", -3}});
  create("last", {{"sortOrder", 9}});
  // Times are set by hand because two creations in a row can fall in the same second. Sort order
  // goes first (-3, 1, 1, 9), and these dates settle the tie between the two ones.
  exec_sql("UPDATE store SET created_at = '2026-01-02 00:00:00' WHERE id = ?1", late);
  exec_sql("UPDATE store SET created_at = '2026-01-01 00:00:00' WHERE id = ?1", early);
  EXPECT_EQ(names_of(ok("list_stores")),
            (std::vector<std::string>{"first", "early", "late", "last"}));
}

TEST_F(StoreTest, StoreGroups) {
  EXPECT_EQ(err("create_store_group", {{"input", {{"name", "  "}}}}), invalid("分组名称不能为空"));

  std::string id = create_group("a");
  Json groups = ok("list_store_groups");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].size(), 6u);  // no deletedAt member at all
  EXPECT_FALSE(groups[0].contains("deletedAt"));
  EXPECT_EQ(groups[0]["id"], id);
  EXPECT_TRUE(groups[0]["color"].is_null());
  EXPECT_EQ(groups[0]["sortOrder"], 0);

  ok("update_store_group",
     {{"id", id}, {"input", {{"name", "b"}, {"color", "#f00"}, {"sortOrder", 2}}}});
  groups = ok("list_store_groups");
  EXPECT_EQ(groups[0]["name"], "b");
  EXPECT_EQ(groups[0]["color"], "#f00");
  EXPECT_EQ(groups[0]["sortOrder"], 2);
  // Without colour and sort order the update clears them.
  ok("update_store_group", {{"id", id}, {"input", {{"name", "b"}}}});
  groups = ok("list_store_groups");
  EXPECT_TRUE(groups[0]["color"].is_null());
  EXPECT_EQ(groups[0]["sortOrder"], 0);

  // The id exists here, so the blank name alone causes the refusal.
  EXPECT_EQ(err("update_store_group", {{"id", id}, {"input", {{"name", ""}}}}),
            invalid("分组名称不能为空"));
  ok("delete_store_group", {{"id", id}});
  EXPECT_EQ(ok("list_store_groups"), Json::array());
  const Json gone = not_found("分组 '" + id + "' 不存在");
  EXPECT_EQ(err("delete_store_group", {{"id", id}}), gone);
  EXPECT_EQ(err("update_store_group", {{"id", id}, {"input", {{"name", "c"}}}}), gone);
}

TEST_F(StoreTest, MarketplacesByRegionThenCountry) {
  Json list = ok("list_marketplaces");
  std::vector<std::string> codes;
  for (const auto& m : list) codes.push_back(m["countryCode"]);
  // The codes are not alphabetical as a whole, because the region sorts first: DE to UK come
  // before JP, and CA, MX and US follow. Only within a region does the country decide.
  EXPECT_EQ(codes,
            (std::vector<std::string>{"DE", "ES", "FR", "IT", "UK", "JP", "CA", "MX", "US"}));
  EXPECT_EQ(list[0], (Json{{"marketplaceId", kDE},
                           {"countryCode", "DE"},
                           {"name", "德国"},
                           {"region", "EU"},
                           {"currency", "EUR"},
                           {"domain", "amazon.de"}}));
}

// Adds a log sink that collects target and message of each log call during a test, so that tests
// can search them for the secrets. log_mutex_ guards log_, as logging may happen on another
// thread.
class AuthorizationTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Installed after the base set-up, so log_ holds only what is logged from here on.
    log::set_sink([this](log::Level, std::string_view target, std::string_view message) {
      std::lock_guard lock(log_mutex_);
      log_ += std::string(target) + " " + std::string(message) + "\n";
    });
  }
  void TearDown() override {
    // The sink captures this and must be gone before the fixture object is destroyed.
    log::set_sink({});
    StoreTest::TearDown();
  }

  // A complete valid input. The spaces around the display name are there to show trimming, and
  // extra overrides single members as in store_input.
  Json auth_input(Json extra = Json::object()) {
    Json in = {{"displayName", "  欧洲店  "},
               {"region", "EU"},
               {"marketplaceId", kDE},
               {"currency", "EUR"},
               {"lwaClientId", "amzn1.application-oa2-client.abc"},
               {"lwaClientSecret", kSecret},
               {"refreshToken", kToken}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return in;
  }

  // Neither secret may leave the vault in clear.
  void expect_secrets_absent(const std::string& text) {
    EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    EXPECT_EQ(text.find(kToken), std::string::npos) << text;
  }

  const std::string kSecret = "client-secret-7f3a";
  const std::string kToken = "Atzr|refresh-token-91c2";
  std::mutex log_mutex_;
  std::string log_;
};

TEST_F(AuthorizationTest, StoresEncryptedCredentialAndCreatesTheStore) {
  Json answer = ok("add_store_authorization", {{"input", auth_input()}});
  std::string store_id = answer.get<std::string>();
  expect_secrets_absent(answer.dump());

  Json store = ok("get_store", {{"id", store_id}});
  // Trimmed here, whereas create_store keeps the spaces. The one display name serves both the
  // store and the new seller account.
  EXPECT_EQ(store["displayName"], "欧洲店");
  EXPECT_EQ(store["sellerName"], "欧洲店");
  EXPECT_EQ(store["status"], "active");
  EXPECT_EQ(store["sortOrder"], 0);
  EXPECT_EQ(store["currency"], "EUR");
  EXPECT_EQ(store["countryCode"], "DE");
  EXPECT_EQ(store["marketplaceName"], "德国");
  EXPECT_EQ(store["region"], "EU");
  // The command creates two rows with separate ids and answers only the store's.
  EXPECT_NE(store["sellerId"], store_id);
  expect_secrets_absent(ok("list_stores").dump());

  struct Seller {
    std::string name, region, app_id, ref;
  };
  Seller seller;
  {
    // Reads the row directly to get at the stored credential. The block releases the connection as
    // soon as the values are copied out.
    auto conn = lock_connection(state());
    auto row = (*conn)->query_row(
        "SELECT name, region, lwa_app_id, refresh_token_ref FROM seller_account WHERE id = ?1",
        [](const database::Row& r) {
          return Seller{r.text(0), r.text(1), r.text(2), r.text(3)};
        },
        store["sellerId"].get<std::string>());
    ASSERT_TRUE(row.ok()) << row.error().debug();
    seller = *row;
  }
  EXPECT_EQ(seller.name, "欧洲店");
  EXPECT_EQ(seller.region, "EU");
  EXPECT_EQ(seller.app_id, "amzn1.application-oa2-client.abc");
  expect_secrets_absent(seller.ref);
  // The absence check above would also pass for a lost credential. Decrypting with the same vault
  // shows that both secrets can be recovered.
  auto plain = crypto::decrypt_secret(state().vault(), seller.ref);
  ASSERT_TRUE(plain.ok()) << plain.error().debug();
  // The plain text is compact JSON with clientSecret first. Renaming or reordering its members
  // fails this comparison.
  EXPECT_EQ(*plain,
            R"({"clientSecret":"client-secret-7f3a","refreshToken":"Atzr|refresh-token-91c2"})");

  // Taken after the last command of the test: the sink locks the same mutex, which is not
  // recursive, so a log call from this thread would block.
  std::lock_guard lock(log_mutex_);
  expect_secrets_absent(log_);
}

TEST_F(AuthorizationTest, ChecksInOrder) {
  struct Case {
    Json extra;
    std::string message;
  };
  // As in the store checks, each case also breaks the later ones. The first has a blank name,
  // token and marketplace and reports the name. A token of a space and a line break counts as
  // empty.
  const std::vector<Case> cases = {
      {{{"displayName", " "}, {"refreshToken", ""}, {"marketplaceId", ""}}, "店铺名称不能为空"},
      {{{"refreshToken", " \n"}, {"marketplaceId", " "}}, "refresh token 不能为空"},
      {{{"marketplaceId", "\t"}}, "站点不能为空"},
  };
  for (const auto& c : cases) {
    Json answer = err("add_store_authorization", {{"input", auth_input(c.extra)}});
    EXPECT_EQ(answer, invalid(c.message));
    // auth_input still carries the client secret in each case, so a refusal that echoed its input
    // would be caught.
    expect_secrets_absent(answer.dump());
  }
  // A count of 1 shows that the checks run before the seller account is inserted.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM seller_account"), 1);  // the fixture's own
}

TEST_F(AuthorizationTest, FailedStoreInsertKeepsTheSellerAccount) {
  // Both values are not blank and so pass the checks. They fail only on the foreign keys of the
  // store row.
  const std::vector<Json> bad = {{{"marketplaceId", "NOT-A-MARKETPLACE"}},
                                 {{"groupId", "no-such-group"}}};
  for (const auto& extra : bad) {
    Json answer = err("add_store_authorization", {{"input", auth_input(extra)}});
    EXPECT_EQ(answer, kFkError);
    expect_secrets_absent(answer.dump());
  }
  // The seller account is inserted before the store and stays when the store fails. Two failed
  // attempts therefore leave two accounts of that name and no store.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM seller_account WHERE name = '欧洲店'"), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM store"), 0);
  std::lock_guard lock(log_mutex_);
  // The failure path must keep the secrets out of the log as well, including whatever is logged
  // about the database error.
  expect_secrets_absent(log_);
}

}  // namespace
}  // namespace velstrand
