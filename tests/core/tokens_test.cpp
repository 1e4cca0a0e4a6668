// MCP access tokens through the dispatcher on a real data folder: a token is
// answered once and only its SHA-256 is stored; listing, revoking, the
// capability table and the audit count.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "crypto/vault.h"
#include "support/test_support.h"

namespace velstrand::testing {
namespace {

// Drives the token commands by name through the inherited ok() and err() helpers, then reads
// mcp_token directly with SQL, so what is answered and what is stored are checked separately.
// Issuing writes a row that listing, revoking and stored_row() then find by the answered id.
// exec_sql() edits rows behind the commands to set up states that issuing does not give, such as
// fixed dates or unreadable lists. Refusals are compared as whole JSON values, message text
// included, so a changed wording fails a test.
class TokensTest : public DispatcherTest {
 protected:
  // The braced default becomes the one-element array ["list_stores"], not a bare string.
  Json issue(const std::string& name, const Json& caps = {"list_stores"}) {
    return ok("issue_mcp_token", {{"name", name}, {"capabilities", caps}});
  }

  // Every stored column of one token row, as text.
  std::vector<std::optional<std::string>> stored_row(const std::string& id) {
    auto conn = lock_connection(state());
    EXPECT_TRUE(conn.ok());
    auto row = (*conn)->query_row(
        "SELECT name, token_hash, capabilities, store_scope, ip_whitelist, revoked "
        "FROM mcp_token WHERE id = ?1",
        [](const database::Row& r) {
          std::vector<std::optional<std::string>> out;
          // The bound must match the six columns of the SELECT, and callers index the result in
          // that order: 0 is name, 1 the hash, 5 revoked. A NULL column arrives as nullopt, and
          // the integer revoked as the text "0".
          for (int i = 0; i < 6; ++i) out.push_back(r.opt_text(i));
          return out;
        },
        id);
    EXPECT_TRUE(row.ok());
    // A failed query gives an empty vector, which the size check in the first test turns into a
    // clean stop before any indexing.
    return row.ok() ? *row : std::vector<std::optional<std::string>>{};
  }

  // Builds the object form of a refusal. Arguments of the wrong shape are answered with a plain
  // string instead, so the two kinds cannot be mistaken for each other.
  static Json invalid(const std::string& text) {
    return Json{{"code", "INVALID_INPUT"}, {"message", "参数无效: " + text}};
  }
};

TEST_F(TokensTest, IssuedTokenIsAnsweredOnceAndStoredAsItsHash) {
  Json issued =
      ok("issue_mcp_token", {{"name", "  Claude 桌面  "},
                             {"capabilities", {"monitor_alerts", "list_stores", "monitor_alerts"}},
                             {"storeScope", {"store-de", "store-uk"}}});
  std::vector<std::string> keys;
  for (auto& [k, v] : issued.items()) keys.push_back(k);
  // Comparing the full key list makes any additional field in the answer fail, not just a missing
  // one.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "token"}));
  EXPECT_EQ(issued["name"], "Claude 桌面");
  const std::string token = issued["token"];
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << token;

  auto row = stored_row(issued["id"]);
  ASSERT_EQ(row.size(), 6u);
  EXPECT_EQ(row[0], "Claude 桌面");
  // The hash is taken over the 64-character hex text as the caller receives it, not over the 32
  // bytes that text encodes. Whatever looks a token up must hash the same form.
  EXPECT_EQ(row[1], crypto::sha256_hex(token));
  // Capabilities are kept as compact JSON in the order given, and a repeated entry is not removed.
  EXPECT_EQ(row[2], R"(["monitor_alerts","list_stores","monitor_alerts"])");
  EXPECT_EQ(row[3], R"(["store-de","store-uk"])");
  EXPECT_EQ(row[4], std::nullopt);
  EXPECT_EQ(row[5], "0");

  // The token is nowhere else: not in the list, not in any stored column.
  const std::string listed = ok("list_mcp_tokens").dump();
  EXPECT_EQ(listed.find(token), std::string::npos);
  for (const auto& column : row) EXPECT_NE(column, token);

  // Names need not be unique: issuing the same name again gives a second row with its own id,
  // token and hash.
  Json again = issue("Claude 桌面");
  EXPECT_NE(again["id"], issued["id"]);
  EXPECT_NE(again["token"], issued["token"]);
  EXPECT_NE(stored_row(again["id"])[1], row[1]);
}

// Each case fails on one particular check, and the order matters where several would fail. In the
// first, the ideographic space counts as blank, so the name is refused before the empty capability
// list is looked at. In the third, matching is case-sensitive and only the first unknown entry,
// LIST_STORES, is named.
TEST_F(TokensTest, IssueRefusesBadNamesAndCapabilitiesInOrder) {
  struct Case {
    Json args;
    Json answer;
  };
  const Case cases[] = {
      {{{"name", " \u3000"}, {"capabilities", Json::array()}}, invalid("token 名称不能为空")},
      {{{"name", "a"}, {"capabilities", Json::array()}}, invalid("至少授予一项能力")},
      {{{"name", "a"}, {"capabilities", {"list_stores", "LIST_STORES", "nope"}}},
       invalid("未知能力: LIST_STORES")},
      {{{"name", "a"}, {"capabilities", {"list_stores"}}, {"storeScope", "store-de"}},
       "invalid args `storeScope` for command `issue_mcp_token`: invalid type: string "
       "\"store-de\", expected a sequence"},
      {{{"name", "a"}, {"capabilities", {"list_stores"}}, {"storeScope", {1}}},
       "invalid args `storeScope` for command `issue_mcp_token`: invalid type: integer `1`, "
       "expected a string"},
      {{{"name", "a"}},
       "invalid args `capabilities` for command `issue_mcp_token`: command "
       "issue_mcp_token missing required key capabilities"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("issue_mcp_token", c.args), c.answer) << c.args.dump();
  // A refused request must leave no row behind, whichever check stopped it.
  EXPECT_TRUE(ok("list_mcp_tokens").empty());
}

TEST_F(TokensTest, StoreScopeAbsentNullEmptyOrGiven) {
  // Issues a token with args merged over a valid base, then finds it in the list by id, since
  // earlier calls in the same test have left their tokens there. The "missing" fallback is neither
  // null nor an array, so an unlisted token fails all four expectations.
  auto scope_of = [&](const Json& args) {
    Json full = {{"name", "t"}, {"capabilities", {"store_metrics"}}};
    full.update(args);
    std::string id = ok("issue_mcp_token", full)["id"];
    for (const auto& t : ok("list_mcp_tokens")) {
      if (t["id"] == id) return t["storeScope"];
    }
    return Json("missing");
  };
  EXPECT_TRUE(scope_of(Json::object()).is_null());
  EXPECT_TRUE(scope_of({{"storeScope", nullptr}}).is_null());
  // An empty list stays an empty list and does not collapse into the null that an absent or null
  // scope gives.
  EXPECT_EQ(scope_of({{"storeScope", Json::array()}}), Json::array());
  EXPECT_EQ(scope_of({{"storeScope", {"s1"}}}), Json({"s1"}));
}

TEST_F(TokensTest, ListIsNewestFirstAndKeepsRevokedTokens) {
  std::string older = issue("older")["id"];
  std::string newer = issue("newer")["id"];
  // Fixed dates a month apart make the expected order independent of how quickly the two tokens
  // were issued.
  exec_sql("UPDATE mcp_token SET created_at = '2026-01-01 00:00:00' WHERE id = ?1", older);
  exec_sql("UPDATE mcp_token SET created_at = '2026-02-01 00:00:00' WHERE id = ?1", newer);

  EXPECT_TRUE(ok("revoke_mcp_token", {{"id", older}}).is_null());
  // Revoking works once. A second attempt gets the same NOT_FOUND answer as an id that never
  // existed.
  EXPECT_EQ(
      err("revoke_mcp_token", {{"id", older}}),
      Json({{"code", "NOT_FOUND"}, {"message", "未找到: token '" + older + "' 不存在或已吊销"}}));
  EXPECT_EQ(err("revoke_mcp_token", {{"id", "nope"}}),
            Json({{"code", "NOT_FOUND"}, {"message", "未找到: token 'nope' 不存在或已吊销"}}));

  Json list = ok("list_mcp_tokens");
  ASSERT_EQ(list.size(), 2u);
  // The whole object is compared, so a field such as the stored hash appearing in the list would
  // fail here.
  EXPECT_EQ(list[0], Json::parse(R"({"id":")" + newer + R"(","name":"newer",
      "capabilities":["list_stores"],"storeScope":null,"revoked":false,
      "createdAt":"2026-02-01 00:00:00","lastUsedAt":null})"));
  EXPECT_EQ(list[1]["id"], older);
  EXPECT_EQ(list[1]["revoked"], true);
}

// One damaged row must not make the listing fail. Text that is not JSON reads as no capabilities,
// a scope holding numbers instead of strings reads as null, and any nonzero revoked value such as
// 7 reads as true.
TEST_F(TokensTest, UnreadableStoredListsReadAsEmptyOrNull) {
  std::string id = issue("t")["id"];
  exec_sql(
      "UPDATE mcp_token SET capabilities = 'not json', store_scope = '[1,2]', revoked = 7, "
      "last_used_at = '2026-03-01 08:00:00' WHERE id = ?1",
      id);
  Json t = ok("list_mcp_tokens")[0];
  EXPECT_EQ(t["capabilities"], Json::array());
  EXPECT_TRUE(t["storeScope"].is_null());
  EXPECT_EQ(t["revoked"], true);
  EXPECT_EQ(t["lastUsedAt"], "2026-03-01 08:00:00");
}

TEST_F(TokensTest, CapabilityTableAndAuditCount) {
  Json caps = ok("list_mcp_capabilities");
  ASSERT_EQ(caps.size(), 7u);
  std::vector<std::string> keys;
  for (const auto& c : caps) keys.push_back(c["key"]);
  // The order is part of the contract, and the index checks below rely on it: entry 5 is
  // listing_generate.
  EXPECT_EQ(keys, (std::vector<std::string>{"list_stores", "store_metrics", "profit_query",
                                            "ppc_search_terms", "monitor_alerts",
                                            "listing_generate", "ppc_apply_optimization"}));
  EXPECT_EQ(caps[0], Json::parse(R"({"key":"list_stores","title":"列出店铺",
      "description":"返回已授权店铺及分组/站点","write":false})"));
  EXPECT_EQ(caps[6], Json::parse(R"({"key":"ppc_apply_optimization","title":"应用广告优化",
      "description":"执行否词/调价等广告变更（审批+模拟+回滚）","write":true})"));
  EXPECT_EQ(caps[5]["write"], true);

  EXPECT_EQ(ok("mcp_audit_count"), 0);
  exec_sql("INSERT INTO audit_log (source, action) VALUES ('mcp', 'list_stores')");
  exec_sql("INSERT INTO audit_log (source, action) VALUES ('ui', 'list_stores')");
  // Still 1 after two inserts, because only rows whose source is 'mcp' are counted.
  EXPECT_EQ(ok("mcp_audit_count"), 1);
}

}  // namespace
}  // namespace velstrand::testing
