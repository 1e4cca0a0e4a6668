// Provider accounts and models, the provider client and the connection
// tests, against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "crypto/vault.h"
#include "state/app_state.h"
#include "support/provider_server.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

using testing::CannedReply;
using testing::kStubApiKey;
using testing::ProviderServer;
using testing::RecordedRequest;
using testing::reply_raw;
using testing::reply_text;

// These are the middle members of a chat request body, without the outer braces. Bodies are
// compared as text with keys in alphabetical order, so max_tokens goes before this piece and model
// and temperature go after it.
constexpr const char* kPongBodyTail =
    R"("messages":[{"content":"Reply with the single word: pong","role":"user"}])";

// Builds the object that a failed command answers with. Tests compare the whole object, so a
// changed code, a changed message or an additional member fails them.
Json rejection(std::string_view code, const std::string& message) {
  return Json{{"code", code}, {"message", message}};
}

// Googletest builds a new fixture for each test, so the server, its canned replies and its request
// count are not shared between tests.
class ProviderTest : public testing::DispatcherTest {
 protected:
  // Saves an account through the command and returns its id. A nullopt key leaves apiKey out of
  // the input entirely, and a nullopt endpoint points the account at the fixture's server.
  std::string account(const std::string& protocol, std::optional<std::string> key = kStubApiKey,
                      const std::string& name = "acct",
                      std::optional<std::string> endpoint = std::nullopt) {
    Json input = {
        {"name", name}, {"protocol", protocol}, {"endpoint", endpoint.value_or(server.base_url())}};
    if (key) input["apiKey"] = *key;
    return ok("save_provider_account", {{"input", input}}).get<std::string>();
  }

  // Saves a model and returns its id. params is JSON text passed as a string, and the save accepts
  // text that does not parse, which the request body test relies on.
  std::string model(const std::string& account_id, const std::string& kind,
                    const std::string& model_name,
                    std::optional<std::string> params = std::nullopt) {
    Json input = {{"accountId", account_id}, {"kind", kind}, {"model", model_name}};
    if (params) input["params"] = *params;
    return ok("save_ai_model", {{"input", input}}).get<std::string>();
  }

  // Returns a copy of the newest recorded request. ASSERT macros cannot be used in a function that
  // returns a value, so an empty record is reported with ADD_FAILURE and the caller goes on with a
  // blank request.
  RecordedRequest last_request() {
    auto all = server.requests();
    if (all.empty()) {
      ADD_FAILURE() << "the server saw no request";
      return {};
    }
    return all.back();
  }

  // Tests a configuration that has not been saved. The raw answer comes back whether the command
  // succeeded or not: a string is a success text and an object is a rejection.
  Json test_config(const std::string& protocol, const std::string& api_key,
                   std::optional<std::string> model = std::nullopt,
                   std::optional<std::string> endpoint = std::nullopt) {
    Json args = {{"protocol", protocol},
                 {"endpoint", endpoint.value_or(server.base_url())},
                 {"apiKey", api_key}};
    if (model) args["model"] = *model;
    return call("test_provider_config", args).value;
  }

  // Reads in binary mode so that no byte is translated. A file that cannot be opened reads as an
  // empty string.
  std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ProviderServer server;
};

// ---- accounts ----

TEST_F(ProviderTest, AccountKeyIsStoredEncryptedAndNeverAnswered) {
  const std::string key = "sk-live-7d41b2c9aa";
  // The blanks around the key are there to be trimmed: the decrypted value further down must equal
  // the key without them.
  std::string id = account("openai", "  " + key + " ");
  Json list = ok("list_provider_accounts");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["hasKey"], true);
  EXPECT_EQ(list[0]["endpoint"], server.base_url());
  // The expected names are not in alphabetical order, so this pins the order of the members as
  // well as their set. An added member, such as one holding the key, would fail here.
  std::vector<std::string> members;
  for (const auto& [k, v] : list[0].items()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"id", "name", "endpoint", "protocol", "extra",
                                               "hasKey", "createdAt", "updatedAt"}));
  EXPECT_EQ(list.dump().find(key), std::string::npos);

  // Stored only as a vault ciphertext of the trimmed key.
  {
    // The inner scope releases the connection before the database files are read below.
    auto conn = lock_connection(state());
    ASSERT_TRUE(conn.ok());
    auto stored = (*conn)->query_row(
        "SELECT api_key_enc FROM provider_account WHERE id = ?1",
        [](const database::Row& r) { return r.text(0); }, id);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->find(key), std::string::npos);
    auto plain = crypto::decrypt_secret(state().vault(), *stored);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, key);
  }
  // In write-ahead mode SQLite puts new pages in the -wal file until a checkpoint moves them, so
  // the row may be in either file and both are searched.
  for (const char* file : {"app.db", "app.db-wal"}) {
    EXPECT_EQ(file_bytes(data_dir() / file).find(key), std::string::npos) << file;
  }
}

TEST_F(ProviderTest, SavingWithoutANewKeyKeepsTheStoredOne) {
  std::string id = account("openai", "sk-first");
  // Absent, null, empty, blank.
  for (std::optional<Json> key : {std::optional<Json>(), std::optional<Json>(nullptr),
                                  std::optional<Json>(""), std::optional<Json>("   ")}) {
    Json input = {{"id", id}, {"name", "renamed"}, {"protocol", "anthropic"}};
    if (key) input["apiKey"] = *key;
    // An input with an id updates that account in place and answers the same id.
    EXPECT_EQ(ok("save_provider_account", {{"input", input}}), id);
    Json stored = ok("list_provider_accounts")[0];
    EXPECT_EQ(stored["hasKey"], true) << input.dump();
    EXPECT_EQ(stored["name"], "renamed");
    // The input has no endpoint and the stored one becomes null. An update therefore replaces the
    // other fields, and the key is the exception that survives being left out.
    EXPECT_TRUE(stored["endpoint"].is_null());
  }
  // A new key replaces the old one.
  ok("save_provider_account",
     {{"input", {{"id", id}, {"name", "n"}, {"protocol", "openai"}, {"apiKey", "sk-second"}}}});
  // Taken after the last command, because the connection is held until the test ends.
  auto conn = lock_connection(state());
  ASSERT_TRUE(conn.ok());
  auto stored = (*conn)->query_row(
      "SELECT api_key_enc FROM provider_account WHERE id = ?1",
      [](const database::Row& r) { return r.text(0); }, id);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*crypto::decrypt_secret(state().vault(), *stored), "sk-second");
}

TEST_F(ProviderTest, AccountValidation) {
  struct Case {
    Json input;
    Json expected;
  };
  // The first case breaks two rules and gets the name error, so the name is checked before the
  // protocol; the ideographic space U+3000 counts as blank. Protocols must match exactly, without
  // trimming or case folding, and the message repeats the text as given, hence the two spaces
  // before openai. A missing field fails while the input is being read, which answers a plain
  // string instead of an object.
  const Case cases[] = {
      {{{"name", " \u3000"}, {"protocol", "bogus"}},
       rejection("INVALID_INPUT", "参数无效: 账号名称不能为空")},
      {{{"name", "a"}, {"protocol", "Anthropic"}},
       rejection("INVALID_INPUT", "参数无效: 未知协议: Anthropic")},
      {{{"name", "a"}, {"protocol", " openai"}},
       rejection("INVALID_INPUT", "参数无效: 未知协议:  openai")},
      {{{"protocol", "openai"}},
       "invalid args `input` for command `save_provider_account`: missing field `name`"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(err("save_provider_account", {{"input", c.input}}), c.expected);
  // A refused save leaves no row behind.
  EXPECT_EQ(ok("list_provider_accounts"), Json::array());

  // A new account without a key cannot be called.
  std::string id = account("openai", std::nullopt, "keyless");
  // An account may be saved without a key and may own models. The refusal comes when a model is
  // used, before a request goes out.
  EXPECT_EQ(ok("list_provider_accounts")[0]["hasKey"], false);
  std::string m = model(id, "chat", "gpt-x");
  EXPECT_EQ(call("test_model_connection", {{"modelId", m}}).value,
            rejection("INVALID_INPUT", "参数无效: 账号「keyless」未配置 API Key，无法调用"));
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ProviderTest, DeletingAnAccountDeletesItsModels) {
  std::string a = account("openai");
  std::string b = account("anthropic");
  model(a, "chat", "m1");
  model(a, "embedding", "m2");
  std::string kept = model(b, "chat", "m3");
  EXPECT_TRUE(ok("delete_provider_account", {{"id", a}}).is_null());
  // Deleting an unknown id answers null, the same as a real deletion, so repeating a delete does
  // no harm.
  EXPECT_TRUE(ok("delete_provider_account", {{"id", "no-such-account"}}).is_null());
  Json models = ok("list_ai_models");
  // Both models of the deleted account are gone, while the model of the other account and that
  // account itself remain.
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]["id"], kept);
  EXPECT_EQ(ok("list_provider_accounts").size(), 1u);
}

// ---- models ----

TEST_F(ProviderTest, ModelValidation) {
  std::string a = account("openai");
  struct Case {
    Json input;
    Json expected;
  };
  // The first three cases repair one fault at a time, which shows the order of the checks: model
  // name, then kind, then account. The tts case gets as far as the account lookup, so that kind is
  // known. An empty account id is looked up like any other and is not found. In the last case
  // params is an object instead of JSON text, which fails while the input is read and so answers a
  // plain string.
  const Case cases[] = {
      {{{"accountId", "nope"}, {"kind", "Chat"}, {"model", " "}},
       rejection("INVALID_INPUT", "参数无效: 模型 id 不能为空")},
      {{{"accountId", "nope"}, {"kind", "Chat"}, {"model", "m"}},
       rejection("INVALID_INPUT", "参数无效: 未知模型类型: Chat")},
      {{{"accountId", "nope"}, {"kind", "chat"}, {"model", "m"}},
       rejection("NOT_FOUND", "未找到: 账号不存在: nope")},
      {{{"accountId", ""}, {"kind", "tts"}, {"model", "m"}},
       rejection("NOT_FOUND", "未找到: 账号不存在: ")},
      {{{"accountId", a}, {"kind", "chat"}, {"model", "m"}, {"params", Json::object()}},
       "invalid args `input` for command `save_ai_model`: invalid type: map, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("save_ai_model", {{"input", c.input}}), c.expected);
  EXPECT_EQ(ok("list_ai_models"), Json::array());
}

TEST_F(ProviderTest, ModelsListByKindThenAgeAndFilterByAccount) {
  std::string a = account("openai");
  std::string b = account("openai");
  std::string m1 = model(a, "vision", "v");
  std::string m2 = model(b, "chat", "c");
  std::string m3 = model(a, "chat", "c2");
  // A null accountId means no filter. The vision model was saved first but comes last, so the kind
  // outranks the age in the ordering.
  Json all = ok("list_ai_models", {{"accountId", nullptr}});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["kind"], "chat");
  EXPECT_EQ(all[1]["kind"], "chat");
  EXPECT_EQ(all[2]["id"], m1);
  Json of_a = ok("list_ai_models", {{"accountId", a}});
  ASSERT_EQ(of_a.size(), 2u);
  EXPECT_EQ(of_a[0]["id"], m3);
  EXPECT_EQ(of_a[1]["id"], m1);
  // An empty accountId is a real filter value that matches nothing, unlike null.
  EXPECT_EQ(ok("list_ai_models", {{"accountId", ""}}), Json::array());

  Json first = all[0];
  std::vector<std::string> members;
  for (const auto& [k, v] : first.items()) members.push_back(k);
  EXPECT_EQ(members,
            (std::vector<std::string>{"id", "accountId", "kind", "model", "displayName", "enabled",
                                      "isDefault", "params", "extra", "createdAt", "updatedAt"}));
  EXPECT_EQ(first["enabled"], true);
  EXPECT_EQ(first["isDefault"], false);
  (void)m2;
}

// The default is one per kind over all accounts: marking mb clears the mark on ma although they
// belong to different accounts, and the embedding default is left alone.
TEST_F(ProviderTest, OneDefaultPerKindAcrossAccounts) {
  std::string a = account("openai");
  std::string b = account("anthropic");
  std::string ma = model(a, "chat", "a-chat");
  std::string mb = model(b, "chat", "b-chat");
  std::string other = model(b, "embedding", "b-emb");
  ok("set_default_ai_model", {{"id", other}});
  ok("set_default_ai_model", {{"id", ma}});
  EXPECT_EQ(ok("get_active_ai_model", {{"kind", "chat"}})["id"], ma);

  // mb is disabled first, so that the check below proves that making a model the default also
  // enables it.
  ok("set_ai_model_enabled", {{"id", mb}, {"enabled", false}});
  ok("set_default_ai_model", {{"id", mb}});
  Json active = ok("get_active_ai_model", {{"kind", "chat"}});
  EXPECT_EQ(active["id"], mb);
  EXPECT_EQ(active["enabled"], true);
  for (const auto& m : ok("list_ai_models")) {
    bool should_be_default = m["id"] == mb || m["id"] == other;
    EXPECT_EQ(m["isDefault"], should_be_default) << m.dump();
  }

  // An unknown id is refused without clearing the current default, as the next check confirms.
  EXPECT_EQ(err("set_default_ai_model", {{"id", "ghost"}}),
            rejection("NOT_FOUND", "未找到: 模型不存在: ghost"));
  EXPECT_EQ(ok("get_active_ai_model", {{"kind", "chat"}})["id"], mb);

  // A disabled default stays marked but is no longer active.
  ok("set_ai_model_enabled", {{"id", mb}, {"enabled", false}});
  // ma is still an enabled chat model here, so a disabled default is not replaced by another
  // model. An unknown kind such as Chat answers null too, not an error.
  EXPECT_TRUE(ok("get_active_ai_model", {{"kind", "chat"}}).is_null());
  EXPECT_TRUE(ok("get_active_ai_model", {{"kind", "Chat"}}).is_null());

  // Moving a default to another kind keeps the mark; the account never changes.
  ok("save_ai_model",
     {{"input", {{"id", other}, {"accountId", a}, {"kind", "chat"}, {"model", "moved"}}}});
  // mb is still disabled, so the moved model is the one that can be active for chat.
  Json moved = ok("get_active_ai_model", {{"kind", "chat"}});
  EXPECT_EQ(moved["id"], other);
  EXPECT_EQ(moved["isDefault"], true);
  EXPECT_EQ(moved["accountId"], b);
  EXPECT_TRUE(ok("get_active_ai_model", {{"kind", "embedding"}}).is_null());

  EXPECT_TRUE(ok("delete_ai_model", {{"id", other}}).is_null());
  EXPECT_TRUE(ok("delete_ai_model", {{"id", other}}).is_null());
  // Deleting the default does not promote another model, although ma is enabled and of the same
  // kind.
  EXPECT_TRUE(ok("get_active_ai_model", {{"kind", "chat"}}).is_null());
}

// ---- the client, through the connection tests ----

TEST_F(ProviderTest, RequestBodiesAndHeadersAreExact) {
  std::string anth = account("anthropic");
  std::string open = account("openai");
  struct Case {
    std::string account;
    std::string model;
    std::optional<std::string> params;
    std::string path;
    std::string body;
  };
  // Making this a std::string lets it be joined to the literals below with +, which does not work
  // between a literal and a const char pointer.
  const std::string pong = kPongBodyTail;
  // Without params, anthropic sends max_tokens 8192 while openai leaves it out. Anthropic drops
  // temperature, and top_p is dropped for openai. An integer temperature of 1 is sent as 1.0. A
  // negative or fractional max_tokens and a temperature that is text are ignored. 4294967312 is
  // 2^32 + 16 and goes out as 16, its low 32 bits. Params that are not JSON, or are an array,
  // count as no params.
  const Case cases[] = {
      {anth, "claude-x", std::nullopt, "/v1/messages",
       R"({"max_tokens":8192,)" + pong + R"(,"model":"claude-x"})"},
      {anth, "claude-y", R"({"temperature":0.7,"max_tokens":16})", "/v1/messages",
       R"({"max_tokens":16,)" + pong + R"(,"model":"claude-y"})"},
      {open, "gpt-x", std::nullopt, "/chat/completions", "{" + pong + R"(,"model":"gpt-x"})"},
      {open, "gpt-y", R"({"temperature":0.2,"max_tokens":2048,"top_p":1})", "/chat/completions",
       R"({"max_tokens":2048,)" + pong + R"(,"model":"gpt-y","temperature":0.2})"},
      {open, "gpt-z", R"({"temperature":1,"max_tokens":-1})", "/chat/completions",
       "{" + pong + R"(,"model":"gpt-z","temperature":1.0})"},
      {open, "gpt-w", R"({"max_tokens":1.5,"temperature":"hot"})", "/chat/completions",
       "{" + pong + R"(,"model":"gpt-w"})"},
      {open, "gpt-v", R"({"max_tokens":4294967312})", "/chat/completions",
       R"({"max_tokens":16,)" + pong + R"(,"model":"gpt-v"})"},
      {open, "gpt-u", "not json", "/chat/completions", "{" + pong + R"(,"model":"gpt-u"})"},
      {open, "gpt-t", "[1,2]", "/chat/completions", "{" + pong + R"(,"model":"gpt-t"})"},
  };
  for (const auto& c : cases) {
    std::string id = model(c.account, "chat", c.model, c.params);
    EXPECT_EQ(ok("test_model_connection", {{"modelId", id}}), "连接成功：pong") << c.model;
    RecordedRequest r = last_request();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, c.path) << c.model;
    EXPECT_EQ(r.body, c.body) << c.model;
    EXPECT_EQ(r.headers["content-type"], "application/json");
    // The protocols carry the key in different headers, and the other protocol's header must be
    // absent.
    if (c.account == anth) {
      EXPECT_EQ(r.headers["x-api-key"], kStubApiKey);
      EXPECT_EQ(r.headers["anthropic-version"], "2023-06-01");
      EXPECT_EQ(r.headers.count("authorization"), 0u);
    } else {
      EXPECT_EQ(r.headers["authorization"], std::string("Bearer ") + kStubApiKey);
      EXPECT_EQ(r.headers.count("x-api-key"), 0u);
    }
  }
}

TEST_F(ProviderTest, ChatReplyFailuresAndTexts) {
  const std::string long_body(1000, 'e');
  // Exactly 300 characters is the longest error body quoted whole. The 1000 character body is cut
  // to 300 plus an ellipsis.
  const std::string body300(300, 'f');
  server.set_chat_reply("long-401", reply_raw(401, long_body));
  server.set_chat_reply("exact-300", reply_raw(500, body300));
  // This reply and the next two are valid JSON with status 200 but the wrong shape: no text, text
  // that is a number, and choices that is an object instead of an array.
  server.set_chat_reply("no-text", reply_raw(200, R"({"content":[{"type":"text"}]})"));
  server.set_chat_reply("text-number", reply_raw(200, R"({"content":[{"text":5}]})"));
  server.set_chat_reply("no-choices", reply_raw(200, R"({"choices":{"message":1}})"));
  // Text that is present but empty counts as success with nothing after the colon, unlike missing
  // text.
  server.set_chat_reply("empty-text", reply_text(""));
  // The reply is 72 characters long. Trimming leaves 70, of which the success text shows 60 and an
  // ellipsis.
  server.set_chat_reply("long-reply", reply_text(" " + std::string(70, 'p') + "\n"));
  CannedReply redirect = reply_raw(302, "");
  redirect.location = "/elsewhere/chat/completions";
  server.set_chat_reply("redirect", redirect);

  std::string anth = account("anthropic");
  std::string open = account("openai");
  struct Case {
    std::string account;
    std::string model;
    Json expected;  // a string is a success text
  };
  const std::string cut = std::string(300, 'e') + "…";
  // The names pong and empty have no canned reply in this test, so the server answers them by its
  // own rules. A body without usable text is quoted in the error.
  const Case cases[] = {
      {anth, "pong", "连接成功：pong"},
      {open, "pong", "连接成功：pong"},
      {open, "empty-text", "连接成功："},
      {open, "long-reply", "连接成功：" + std::string(60, 'p') + "…"},
      {anth, "long-401", rejection("INTERNAL", "模型返回 401：" + cut)},
      {open, "long-401", rejection("INTERNAL", "模型返回 401：" + cut)},
      {open, "exact-300", rejection("INTERNAL", "模型返回 500：" + body300)},
      {anth, "empty", rejection("INTERNAL", R"(响应缺少 content：{"id":"m1","content":[]})")},
      {open, "empty", rejection("INTERNAL", R"(响应缺少 content：{"id":"c1","choices":[]})")},
      {anth, "no-text",
       rejection("INTERNAL", R"(响应缺少 content：{"content":[{"type":"text"}]})")},
      {anth, "text-number", rejection("INTERNAL", R"(响应缺少 content：{"content":[{"text":5}]})")},
      {open, "no-choices", rejection("INTERNAL", R"(响应缺少 content：{"choices":{"message":1}})")},
      {open, "redirect", rejection("INTERNAL", "模型返回 302：")},
  };
  for (const auto& c : cases) {
    // The kind here is reasoning, which shows that kinds other than chat are also tested by
    // sending a message.
    std::string id = model(c.account, "reasoning", c.model);
    // The server is shared by all cases, so the count is taken per case. An increase of exactly
    // one also rules out a retry after a 401 or 500.
    size_t before = server.request_count();
    Json answer = call("test_model_connection", {{"modelId", id}}).value;
    EXPECT_EQ(answer, c.expected) << c.model;
    EXPECT_EQ(server.request_count(), before + 1) << c.model;  // redirects are not followed
    EXPECT_EQ(answer.dump().find(kStubApiKey), std::string::npos);
  }

  // A 200 reply that is not JSON is a JSON error.
  std::string id = model(open, "chat", "not-json");
  Json answer = err("test_model_connection", {{"modelId", id}});
  // A body that does not parse gets its own code, while JSON of the wrong shape above gives
  // INTERNAL.
  EXPECT_EQ(answer["code"], "JSON_ERROR");
  EXPECT_TRUE(answer["message"].get<std::string>().starts_with("JSON 解析错误: ")) << answer;
  EXPECT_NE(answer["message"].get<std::string>().find("line 1"), std::string::npos) << answer;
}

TEST_F(ProviderTest, OversizedReplyIsRefused) {
  // 9 MiB is above the 8 MiB limit. The text is not JSON either, so getting the size error instead
  // of JSON_ERROR shows that the limit applies before parsing.
  std::string huge(9 * 1024 * 1024, 'z');
  server.set_chat_reply("huge", reply_raw(200, huge));
  std::string id = model(account("openai"), "chat", "huge");
  EXPECT_EQ(err("test_model_connection", {{"modelId", id}}),
            rejection("INTERNAL", "读取响应失败: 响应超过 8 MiB 上限"));
}

TEST_F(ProviderTest, ProviderConfigTest) {
  // Blank key: refused before the protocol is looked at, nothing sent.
  EXPECT_EQ(test_config("anthropic", " \t "),
            rejection("INVALID_INPUT", "参数无效: 请先填写 API Key 再测试"));
  // A blank model counts as no model. Anthropic has no probe to fall back on, so the test is
  // refused without a request.
  EXPECT_EQ(test_config("anthropic", kStubApiKey, "  "),
            rejection("INVALID_INPUT",
                      "参数无效: Anthropic 无 /models 探测端点，请指定一个测试模型 id 再测"));
  EXPECT_EQ(server.request_count(), 0u);

  EXPECT_EQ(test_config("anthropic", kStubApiKey, "claude-t"), "连接成功：pong");
  // The body equals that of a stored anthropic model without params, including the default of
  // 8192.
  EXPECT_EQ(last_request().body,
            R"({"max_tokens":8192,)" + std::string(kPongBodyTail) + R"(,"model":"claude-t"})");

  // Every other protocol text probes /models; the model plays no part.
  for (const char* protocol : {"openai", "Anthropic", " anthropic", "whatever"}) {
    EXPECT_EQ(test_config(protocol, kStubApiKey, "ignored"), "连接成功（/models 可访问）")
        << protocol;
    RecordedRequest r = last_request();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/models");
    EXPECT_EQ(r.headers["authorization"], std::string("Bearer ") + kStubApiKey);
    EXPECT_EQ(r.body, "");
  }

  // The key is sent unchanged (not trimmed), so the server refuses it.
  EXPECT_EQ(test_config("openai", std::string(" ") + kStubApiKey),
            rejection("INTERNAL", R"(连接失败 401：{"error":"missing or wrong credentials"})"));
  // Probe errors quote at most 200 characters, against 300 for chat errors, so this body of 250 is
  // cut.
  server.set_models_reply(reply_raw(404, std::string(250, 'n')));
  EXPECT_EQ(test_config("openai", kStubApiKey),
            rejection("INTERNAL", "连接失败 404：" + std::string(200, 'n') + "…"));
  // The probe goes by the status, so a 204 with an empty body is a success.
  server.set_models_reply(reply_raw(204, ""));
  EXPECT_EQ(test_config("openai", kStubApiKey), "连接成功（/models 可访问）");

  // Argument reading happens inside the task, with the usual texts.
  EXPECT_EQ(call("test_provider_config", {{"protocol", "openai"}}).value,
            "invalid args `apiKey` for command `test_provider_config`: command "
            "test_provider_config missing required key apiKey");
}

TEST_F(ProviderTest, ModelConnectionTestByKind) {
  std::string anth = account("anthropic");
  std::string open = account("openai");
  // For this kind anthropic has nothing to probe, so the command succeeds with a text that advises
  // using a chat model, and no request is made.
  EXPECT_EQ(ok("test_model_connection", {{"modelId", model(anth, "embedding", "e")}}),
            "Anthropic 协议无 /models 探测端点；请用对话类模型验证连通性");
  EXPECT_EQ(server.request_count(), 0u);

  std::string emb = model(open, "embedding", "e");
  ok("set_ai_model_enabled", {{"id", emb}, {"enabled", false}});  // disabled models can be tested
  EXPECT_EQ(ok("test_model_connection", {{"modelId", emb}}), "连接成功（/models 可访问）");
  EXPECT_EQ(last_request().path, "/models");

  EXPECT_EQ(err("test_model_connection", {{"modelId", "ghost"}}),
            rejection("NOT_FOUND", "未找到: 模型不存在: ghost"));
}

TEST_F(ProviderTest, BaseUrlIsTrimmedAndJoinedWithOneSlash) {
  std::string base = server.base_url();
  struct Case {
    std::string endpoint;
    std::string path;
  };
  // In the second case the outer blanks and all three trailing slashes go, while /v1 stays, giving
  // /v1/chat/completions. The third case keeps a path prefix and uses the host name localhost.
  const Case cases[] = {
      {base + "/", "/chat/completions"},
      {"  " + base + "/v1///  ", "/v1/chat/completions"},
      {"http://localhost:" + std::to_string(server.port()) + "/p", "/p/chat/completions"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        ok("test_model_connection",
           {{"modelId", model(account("openai", kStubApiKey, "a", c.endpoint), "chat", "m")}}),
        "连接成功：pong")
        << c.endpoint;
    EXPECT_EQ(last_request().path, c.path);
  }
  // The stored endpoint text stays as the user wrote it.
  EXPECT_EQ(ok("list_provider_accounts")[1]["endpoint"], cases[1].endpoint);
}

TEST_F(ProviderTest, KeyIsSentOnlyOverHttpsOrToThisMachine) {
  struct Case {
    std::string endpoint;
    std::string reason;  // part of the refusal
  };
  const Case cases[] = {
      {"http://192.0.2.10/v1", "拒绝通过明文 http:// 向非本机地址 192.0.2.10 发送 API Key"},
      {"http://localhost.example.com", "非本机地址 localhost.example.com"},
      {"http://128.0.0.1:9", "非本机地址 128.0.0.1"},
      {"ftp://127.0.0.1/", "端点协议 ftp:// 不受支持"},
      {"file:///etc", "端点协议 file:// 不受支持"},
      {"not a url", "端点地址无效"},
  };
  for (const auto& c : cases) {
    // The two protocols take different paths, openai the GET probe and anthropic the chat request,
    // and both must apply the check.
    for (const char* protocol : {"openai", "anthropic"}) {
      Json answer = test_config(protocol, kStubApiKey, "m", c.endpoint);
      // A success would be a string, and indexing a string by member name throws, so the test
      // stops here first.
      ASSERT_TRUE(answer.is_object()) << answer;
      EXPECT_EQ(answer["code"], "INTERNAL");
      std::string message = answer["message"];
      EXPECT_TRUE(message.starts_with("请求失败: ")) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      EXPECT_EQ(message.find(kStubApiKey), std::string::npos);
    }
  }
  // Loopback addresses pass the check (and then fail or succeed on their own).
  for (std::string endpoint : {"http://127.0.0.2:1", "http://[::1]:1", "http://LOCALHOST:1"}) {
    std::string message = test_config("openai", kStubApiKey, std::nullopt, endpoint)["message"];
    EXPECT_TRUE(message.starts_with("请求失败: ")) << message;
    EXPECT_EQ(message.find("拒绝"), std::string::npos) << message;
    EXPECT_EQ(message.find("不受支持"), std::string::npos) << message;
  }
  // A key that would split the header is refused before sending.
  Json answer = test_config("openai", "sk-a\r\nX-Injected: 1");
  EXPECT_EQ(answer, rejection("INTERNAL", "请求失败: API Key 含有不能放入请求头的字符"));
  // The last call was aimed at this server, so a count of zero shows that the key was stopped
  // before anything was sent.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(ProviderTest, StoredAccountsSendTheKeyOnlyOverHttpsOrToThisMachineToo) {
  // Every road that sends a stored key: the model test of a chat model, the
  // "/models" probe of other kinds (chat completions only), and listing
  // generation.
  for (const char* protocol : {"openai", "anthropic"}) {
    // Saving a plain http endpoint on a remote host is allowed. The refusal comes when a request
    // is about to be sent.
    std::string remote = account(protocol, kStubApiKey, protocol, "http://192.0.2.10/v1");
    std::string chat = model(remote, "chat", "m");
    // generate_listing is given no model, so it relies on the default chat model. Setting it in
    // each round moves the default to the account of the current protocol.
    ok("set_default_ai_model", {{"id", chat}});
    std::vector<Json> answers = {
        err("test_model_connection", {{"modelId", chat}}),
        err("generate_listing",
            {{"input", {{"storeId", "s"}, {"productName", "p"}, {"targetLocale", "en-US"}}}}),
    };
    // Anthropic answers the embedding test with a success text and sends nothing, so that path has
    // no refusal to compare.
    if (std::string(protocol) == "openai") {
      answers.push_back(
          err("test_model_connection", {{"modelId", model(remote, "embedding", "e")}}));
    }
    for (const Json& answer : answers) {
      EXPECT_EQ(answer, rejection("INTERNAL",
                                  "请求失败: 拒绝通过明文 http:// 向非本机地址 192.0.2.10 发送 "
                                  "API Key，请改用 https:// 端点"))
          << protocol;
    }
  }
  // The failed generations leave no draft behind.
  EXPECT_EQ(ok("list_listing_drafts"), Json::array());
}

TEST_F(ProviderTest, TlsCertificatesAreVerified) {
  // A second server, speaking TLS with a certificate that the client does not accept.
  ProviderServer tls_server(kStubApiKey, /*tls=*/true);
  for (const char* protocol : {"openai", "anthropic"}) {
    Json answer = test_config(protocol, kStubApiKey, "m", tls_server.base_url());
    ASSERT_TRUE(answer.is_object()) << answer;
    std::string message = answer["message"];
    EXPECT_TRUE(message.starts_with("请求失败: ")) << message;
    // The word certificate tells a failed verification from an ordinary connection error, which
    // has the same prefix.
    EXPECT_NE(message.find("certificate"), std::string::npos) << message;
  }
  // The handshake fails before any HTTP data is sent, so neither the request nor the key reaches
  // the server.
  EXPECT_EQ(tls_server.request_count(), 0u);
}

TEST_F(ProviderTest, UnreachableEndpointFailsBeforeAResponse) {
  int closed_port;
  {
    // The server takes a port and gives it up at the closing brace, which leaves a port number
    // that was just in use and now has no listener.
    ProviderServer gone;
    closed_port = gone.port();
  }
  std::string endpoint = "http://127.0.0.1:" + std::to_string(closed_port);
  for (const char* protocol : {"openai", "anthropic"}) {
    // The model is needed for anthropic, which would otherwise be refused for the missing model
    // before trying to connect.
    std::string message = test_config(protocol, kStubApiKey, "m", endpoint)["message"];
    EXPECT_TRUE(message.starts_with("请求失败: ")) << message;
  }
}

}  // namespace
}  // namespace velstrand
