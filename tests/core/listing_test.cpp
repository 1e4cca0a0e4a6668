// Listing generation against a real HTTP provider on 127.0.0.1, and the
// listing drafts with their status rules.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "state/app_state.h"
#include "support/provider_server.h"
#include "support/test_support.h"

namespace velstrand {
namespace {

using testing::kStubApiKey;
using testing::ProviderServer;
using testing::reply_raw;
using testing::reply_text;

// Written out by hand: the requests must match these bytes exactly.
constexpr std::string_view kSystemPrompt =
    R"(You are an expert Amazon listing copywriter. Return ONLY a raw JSON object (no markdown, no code fence, no commentary) with keys: "title" (string), "bullets" (array of exactly 5 strings), "searchTerms" (string of space-separated backend keywords, no commas), "description" (string). Do not include any text outside the JSON object.)";
// The same prompt as it appears inside a JSON string, quotes escaped. Request bodies are compared
// as raw text, so a change to the prompt has to be made in both constants.
constexpr std::string_view kSystemPromptJson =
    R"("You are an expert Amazon listing copywriter. Return ONLY a raw JSON object (no markdown, no code fence, no commentary) with keys: \"title\" (string), \"bullets\" (array of exactly 5 strings), \"searchTerms\" (string of space-separated backend keywords, no commas), \"description\" (string). Do not include any text outside the JSON object.")";
// The end of the user prompt in plain form, for comparison with a parsed body; the escaped twin
// below serves the raw body comparison. The leading newline leaves an empty line after the product
// facts.
constexpr std::string_view kClosing =
    "\nWrite a compliant Amazon listing. Title <= 200 chars. Avoid prohibited/superlative claims "
    "(no \"best seller\", \"#1\", \"guarantee\", \"cure\", etc.). Return the JSON object only.";
constexpr std::string_view kClosingJson =
    R"(\nWrite a compliant Amazon listing. Title <= 200 chars. Avoid prohibited/superlative claims (no \"best seller\", \"#1\", \"guarantee\", \"cure\", etc.). Return the JSON object only.)";

// The result expected for the provider's standard reply with the keywords of `full_input`: the
// title has 31 characters, `steel` and `flask` occur in the generated text, and `Hydro` does not
// and is reported in lower case. Warnings leave `passed` true.
constexpr const char* kFencedCompliance =
    R"({"passed":true,"checks":[{"label":"违禁词","level":"pass","detail":"无违禁词"},)"
    R"({"label":"字符数","level":"pass","detail":"标题 31/200 字符"},)"
    R"({"label":"关键词覆盖","level":"warn","detail":"未覆盖关键词：hydro"},)"
    R"({"label":"A+ 模块","level":"warn","detail":"建议补 A+ 图文模块提升转化"}]})";

Json rejection(std::string_view code, const std::string& message) {
  return Json{{"code", code}, {"message", message}};
}

// Made awkward on purpose: blanks around the product name, a line break in the selling points, an
// empty keyword between commas, and generated fields that the model's reply has to overwrite.
Json full_input() {
  return {{"storeId", "store-1"},
          {"productName", "  Steel Bottle "},
          {"targetLocale", "de-DE"},
          {"competitorAsins", "B000111"},
          {"sellingPoints", "Cold 24h\nLeak-proof"},
          {"targetKeywords", "steel, flask , ,Hydro"},
          {"genTitle", "ignored"},
          {"genDescription", "replaced"}};
}

class ListingTest : public testing::DispatcherTest {
 protected:
  // An account on the stand-in server with `model` as the default chat model.
  std::string use_chat_model(const std::string& protocol, const std::string& model,
                             std::optional<std::string> params = std::nullopt) {
    // The order of the three commands matters: the model needs the id of its account, and only a
    // saved model can be made the default for chat.
    std::string account = ok("save_provider_account", {{"input",
                                                        {{"name", "stub"},
                                                         {"protocol", protocol},
                                                         {"endpoint", server.base_url()},
                                                         {"apiKey", kStubApiKey}}}})
                              .get<std::string>();
    Json input = {{"accountId", account}, {"kind", "chat"}, {"model", model}};
    if (params) input["params"] = *params;
    std::string id = ok("save_ai_model", {{"input", input}}).get<std::string>();
    ok("set_default_ai_model", {{"id", id}});
    return id;
  }

  // Answers the value of a success and of a refusal alike, so the failure tests can use it as
  // well.
  Json generate(const Json& input) { return call("generate_listing", {{"input", input}}).value; }

  Json drafts() { return ok("list_listing_drafts"); }

  // Parses the most recent request and takes the last message, which is the user's in both
  // protocols, because the chat completions form puts the system message ahead of it. The
  // placeholder makes a comparison fail readably when nothing was sent.
  std::string last_user_prompt() {
    auto all = server.requests();
    if (all.empty()) return "<no request>";
    Json body = Json::parse(all.back().body);
    return body["messages"].back()["content"];
  }

  // Searches the full list and returns null for an unknown id, so a missing draft shows up as a
  // failed comparison.
  Json stored_draft(const std::string& id) {
    for (const auto& d : drafts()) {
      if (d["id"] == id) return d;
    }
    return nullptr;
  }

  // Writes the time directly to the database. Tests use it to set an old date and then see that a
  // command moved it, or to fix the list order, without waiting for the clock.
  void set_updated_at(const std::string& id, const std::string& when) {
    exec_sql("UPDATE listing_draft SET updated_at = ?1 WHERE id = ?2", when, id);
  }

  // The test framework builds a new fixture object for each test, so recorded requests and changed
  // replies do not carry over from one test to the next.
  ProviderServer server;
};

// ---- generation ----

TEST_F(ListingTest, GeneratesAndStoresAGeneratedDraft) {
  // Guards the hand-written copies: a slip in typing them is caught here by length, before it
  // turns up as a puzzling difference between two long bodies.
  ASSERT_EQ(kSystemPrompt.size(), 331u);
  ASSERT_EQ(kClosing.size(), 172u);
  // The provider picks its canned reply by model name, so `listing` selects a usable listing as
  // the answer.
  use_chat_model("anthropic", "listing");

  Json draft = generate(full_input());
  ASSERT_TRUE(draft.is_object()) << draft;
  std::vector<std::string> members;
  for (const auto& [k, v] : draft.items()) members.push_back(k);
  EXPECT_EQ(members,
            (std::vector<std::string>{
                "id", "storeId", "productName", "targetLocale", "competitorAsins", "sellingPoints",
                "targetKeywords", "genTitle", "genBullets", "genSearchTerms", "genDescription",
                "complianceJson", "status", "modelUsed", "createdAt", "updatedAt"}));
  EXPECT_EQ(draft["status"], "generated");
  // The product name is stored as typed, blanks included, and the same untrimmed text goes into
  // the prompt.
  EXPECT_EQ(draft["productName"], "  Steel Bottle ");
  EXPECT_EQ(draft["genTitle"], "Insulated Steel Water Bottle 1L");
  // The bullets arrive as an array and are stored as one text with a line break between them.
  EXPECT_EQ(
      draft["genBullets"],
      "Keeps drinks cold 24h\nLeak-proof lid\nBPA-free steel\nFits cup holders\nEasy to clean");
  EXPECT_EQ(draft["genSearchTerms"], "water bottle insulated flask");
  EXPECT_EQ(draft["genDescription"], "A sturdy bottle.");
  EXPECT_EQ(draft["complianceJson"], kFencedCompliance);
  EXPECT_TRUE(draft["modelUsed"].is_null());
  // The command's answer has to equal the stored row, so a page can use it without reading the
  // list again.
  EXPECT_EQ(drafts(), Json::array({draft}));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/v1/messages");
  EXPECT_EQ(requests[0].headers["x-api-key"], kStubApiKey);
  EXPECT_EQ(requests[0].headers["anthropic-version"], "2023-06-01");
  // Compared byte for byte, so the member order counts as well: `max_tokens`, `messages`, `model`,
  // `system`. Keywords go out exactly as entered, including the empty one. The system prompt is a
  // member of its own here, not a message.
  EXPECT_EQ(requests[0].body,
            std::string(R"({"max_tokens":8192,"messages":[{"content":"Product:   Steel Bottle \n)"
                        R"(Target marketplace locale (write ALL copy in this language): de-DE\n)"
                        R"(Selling points:\nCold 24h\nLeak-proof\n)"
                        R"(Must-include keywords: steel, flask , ,Hydro\n)"
                        R"(Competitor ASINs for reference: B000111\n)") +
                std::string(kClosingJson) + R"(","role":"user"}],"model":"listing","system":)" +
                std::string(kSystemPromptJson) + "}");

  // The draft moves on through confirmation and application.
  std::string id = draft["id"];
  // Confirming has to come before applying, since applying refuses a draft that is merely
  // generated.
  EXPECT_TRUE(ok("confirm_listing_draft", {{"id", id}}).is_null());
  EXPECT_TRUE(ok("apply_listing_draft", {{"id", id}}).is_null());
  EXPECT_EQ(stored_draft(id)["status"], "applied");
}

TEST_F(ListingTest, ChatCompletionsBodyPutsTheSystemMessageFirst) {
  use_chat_model("openai", "listing", R"({"temperature":0.4})");
  // An empty locale is accepted, and its line stays in the prompt with nothing after the colon.
  // Blank optional facts, by contrast, are dropped together with their line.
  Json input = {{"storeId", "s"}, {"productName", "Mug"}, {"targetLocale", ""}};
  ASSERT_TRUE(generate(input).is_object());
  auto r = server.requests().back();
  EXPECT_EQ(r.path, "/chat/completions");
  EXPECT_EQ(r.headers["authorization"], std::string("Bearer ") + kStubApiKey);
  // The model's saved `params` are merged into the body, which puts `temperature` next to `model`.
  // No `max_tokens` member is sent in this protocol.
  EXPECT_EQ(r.body, R"({"messages":[{"content":)" + std::string(kSystemPromptJson) +
                        R"(,"role":"system"},{"content":"Product: Mug\n)"
                        R"(Target marketplace locale (write ALL copy in this language): \n)" +
                        std::string(kClosingJson) +
                        R"(","role":"user"}],"model":"listing","temperature":0.4})");
}

TEST_F(ListingTest, UserPromptLeavesOutBlankFacts) {
  use_chat_model("openai", "listing");
  const std::string head =
      "Product: P\nTarget marketplace locale (write ALL copy in this language): en-US\n";
  struct Case {
    Json extra;
    std::string middle;
  };
  // White space alone counts as blank and drops the line, but a fact that has content is sent
  // untrimmed, as " soft " shows. Keywords come before competitor ASINs even though this input
  // names them the other way round.
  const Case cases[] = {
      {Json::object(), ""},
      {{{"sellingPoints", " \n "}, {"targetKeywords", ""}, {"competitorAsins", nullptr}}, ""},
      {{{"sellingPoints", " soft "}}, "Selling points:\n soft \n"},
      {{{"competitorAsins", "B1,B2"}, {"targetKeywords", " k "}},
       "Must-include keywords:  k \nCompetitor ASINs for reference: B1,B2\n"},
  };
  for (const auto& c : cases) {
    Json input = {{"storeId", "s"}, {"productName", "P"}, {"targetLocale", "en-US"}};
    // Overlays the row's members on the minimal input; an explicit null must act like a missing
    // member.
    input.update(c.extra);
    ASSERT_TRUE(generate(input).is_object()) << c.extra;
    EXPECT_EQ(last_user_prompt(), head + c.middle + std::string(kClosing)) << c.extra;
  }
}

TEST_F(ListingTest, RepliesAreCleanedAndCutToTheObject) {
  use_chat_model("anthropic", "listing");
  struct Case {
    std::string reply;
    Json expected;  // the generated members of the stored draft
  };
  // Puts the expected generated members of a draft together; null stands for a member that the
  // reply left out or gave as empty or null.
  auto gen = [](Json title, Json bullets, Json terms, Json description) {
    return Json{{"genTitle", title},
                {"genBullets", bullets},
                {"genSearchTerms", terms},
                {"genDescription", description}};
  };
  // Code fences are removed with or without a language tag or line break, and prose around the
  // object is cut away. The inner braces in T4 must not end the object early. An empty bullet list
  // is stored as null, `search_terms` is accepted in place of `searchTerms`, and T7 shows a plain
  // array read by position: title, bullets, search terms, description.
  const Case cases[] = {
      {"```json\n{\"title\":\"T1\"}\n```", gen("T1", nullptr, nullptr, nullptr)},
      {" ```\n{\"title\":\"T2\",\"bullets\":[\"a\"]}\n``` ", gen("T2", "a", nullptr, nullptr)},
      {"```{\"title\":\"T3\"}```", gen("T3", nullptr, nullptr, nullptr)},
      {"Sure! {\"title\":\"T4\",\"bullets\":[\" a \",\"b\"],\"x\":{\"y\":1}} Enjoy.",
       gen("T4", " a \nb", nullptr, nullptr)},
      {"{\"title\":\"T5\",\"bullets\":[],\"search_terms\":\"x y\",\"description\":null}",
       gen("T5", nullptr, "x y", nullptr)},
      {"{\"searchTerms\":\"s t\",\"title\":\"T6\",\"description\":\"d\"}",
       gen("T6", nullptr, "s t", "d")},
      {"[\"T7\", [\"b1\", \"b2\"], \"st\"]", gen("T7", "b1\nb2", "st", nullptr)},
  };
  for (const auto& c : cases) {
    server.set_chat_reply("listing", reply_text(c.reply));
    Json draft = generate(full_input());
    ASSERT_TRUE(draft.is_object()) << c.reply << " -> " << draft;
    for (const auto& [key, value] : c.expected.items()) {
      EXPECT_EQ(draft[key], value) << c.reply << " " << key;
    }
    EXPECT_EQ(draft["status"], "generated");
  }

  // An empty title is stored; its compliance result says it still has to be written.
  server.set_chat_reply("listing", reply_text(R"({"title":""})"));
  Json draft = generate(full_input());
  ASSERT_TRUE(draft.is_object()) << draft;
  EXPECT_EQ(draft["genTitle"], "");
  EXPECT_EQ(draft["status"], "generated");
  // The compliance result is stored as text inside the draft, so it needs parsing again. Index 1
  // is the length check, second in the fixed order of the checks.
  Json checks = Json::parse(draft["complianceJson"].get<std::string>())["checks"];
  EXPECT_EQ(checks[1],
            Json({{"label", "字符数"}, {"level", "warn"}, {"detail", "标题为空，待生成"}}));
}

TEST_F(ListingTest, UnusableRepliesFailWithTheReaderMessageAndStoreNothing) {
  use_chat_model("anthropic", "listing");
  // Longer than the quoted excerpt may be: of these 250 characters the message keeps 200 and adds
  // an ellipsis.
  const std::string prose(250, 'w');
  struct Case {
    std::string reply;
    std::string reason;   // part of the reader's description
    std::string snippet;  // after 原文片段：
  };
  const Case cases[] = {
      {"no json here", "line 1", "no json here"},
      {prose, "line 1", std::string(200, 'w') + "…"},
      {"```json\n{\"bullets\":[]}\n```", "missing field `title` at line 1 column 14",
       "```json\n{\"bullets\":[]}\n```"},
      {"{\n  \"bullets\": []\n}", "missing field `title` at line 3 column 1",
       "{\n  \"bullets\": []\n}"},
      {R"({"title":"a","searchTerms":"x","search_terms":"y"})",
       "duplicate field `search_terms` at line 1 column 45",
       R"({"title":"a","searchTerms":"x","search_terms":"y"})"},
      {"{\n  \"title\": \"a\",\n  \"title\": \"b\"\n}",
       "duplicate field `title` at line 3 column 9",
       "{\n  \"title\": \"a\",\n  \"title\": \"b\"\n}"},
      // The first fault in the text is the one named.
      {R"({"title":5,"title":"a"})",
       "invalid type: integer `5`, expected a string at line 1 column 10",
       R"({"title":5,"title":"a"})"},
      {R"({"title":"a"} and {})", "trailing characters at line 1 column 15",
       R"({"title":"a"} and {})"},
      {"{\"title\":\"a\"}\n}", "trailing characters at line 2 column 1", "{\"title\":\"a\"}\n}"},
      {R"({"title":null})", "invalid type: null, expected a string at line 1 column 13",
       R"({"title":null})"},
      {R"({"title":5})", "invalid type: integer `5`, expected a string at line 1 column 10",
       R"({"title":5})"},
      // Brackets and quotes inside an ignored member's strings move nothing.
      {R"({"x":[{"y":"]}\""}],"title":5})",
       "invalid type: integer `5`, expected a string at line 1 column 29",
       R"({"x":[{"y":"]}\""}],"title":5})"},
      {R"({"title":{"x":[1]}})", "invalid type: map, expected a string at line 1 column 18",
       R"({"title":{"x":[1]}})"},
      {R"({"title":"a","bullets":null})",
       "invalid type: null, expected a sequence at line 1 column 27",
       R"({"title":"a","bullets":null})"},
      {R"({"title":"a","bullets":"one"})",
       "invalid type: string \"one\", expected a sequence at line 1 column 28",
       R"({"title":"a","bullets":"one"})"},
      {R"({"title":"a","bullets":["x",5]})",
       "invalid type: integer `5`, expected a string at line 1 column 29",
       R"({"title":"a","bullets":["x",5]})"},
      {R"(["a","b"])", "invalid type: string \"b\", expected a sequence at line 1 column 8",
       R"(["a","b"])"},
      {R"(["a",[],null,null,5])",
       "invalid length 5, expected fewer elements in array at line 1 column 20",
       R"(["a",[],null,null,5])"},
      {"[]", "invalid length 0, expected struct GenListing with 4 elements at line 1 column 2",
       "[]"},
  };
  for (const auto& c : cases) {
    server.set_chat_reply("listing", reply_text(c.reply));
    Json answer = generate(full_input());
    ASSERT_TRUE(answer.is_object()) << answer;
    EXPECT_EQ(answer["code"], "INTERNAL");
    std::string message = answer["message"];
    // The message is checked in three parts: fixed opening, quoted excerpt at the end, and the
    // reader's reason somewhere between. For replies without any object, the row asks for no more
    // than the line number.
    EXPECT_TRUE(message.starts_with("解析模型输出失败（期望 JSON）：")) << message;
    EXPECT_TRUE(message.ends_with("；原文片段：" + c.snippet)) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
  // Checked once after the loop, so it covers each unusable reply: a failed generation leaves no
  // half-filled draft.
  EXPECT_EQ(drafts(), Json::array());
}

TEST_F(ListingTest, ProviderAndSetUpFailuresStoreNothing) {
  // Blank store id: refused before any model is looked up.
  Json input = full_input();
  // No model is set up at this point. If the model were looked up first, the answer would be the
  // missing-model message instead of this one, so the order of the checks is visible.
  input["storeId"] = " \t";
  EXPECT_EQ(generate(input),
            rejection("INVALID_INPUT", "参数无效: store_id / product_name 不能为空"));

  const Json no_model =
      rejection("INTERNAL", "未配置「chat」默认模型：请在「设置 → 模型配置」添加模型并设为默认");
  EXPECT_EQ(generate(full_input()), no_model);
  std::string model = use_chat_model("openai", "unauthorized");
  EXPECT_TRUE(generate(full_input())["message"].get<std::string>().starts_with("模型返回 401：{"));
  // A reply with status 200 can still be unusable. With no content in `choices`, the message
  // quotes the provider's body so that the cause can be seen.
  server.set_chat_reply("unauthorized", reply_raw(200, R"({"choices":[]})"));
  EXPECT_EQ(generate(full_input()), rejection("INTERNAL", R"(响应缺少 content：{"choices":[]})"));

  // The model is still the chosen default but is switched off, which has to look the same as
  // having no default. The request count taken next shows that the refusal happens before anything
  // is sent.
  ok("set_ai_model_enabled", {{"id", model}, {"enabled", false}});
  size_t sent = server.request_count();
  EXPECT_EQ(generate(full_input()), no_model);
  EXPECT_EQ(server.request_count(), sent);
  EXPECT_EQ(drafts(), Json::array());

  // Unlike the blank store id, a missing locale is caught while reading arguments, so the answer
  // is a plain string.
  EXPECT_EQ(call("generate_listing", {{"input", {{"storeId", "s"}, {"productName", "p"}}}}).value,
            "invalid args `input` for command `generate_listing`: missing field `targetLocale`");
}

TEST_F(ListingTest, RegeneratingAConfirmedDraftMakesItGeneratedAgain) {
  use_chat_model("anthropic", "listing");
  // Saving with a title makes the draft generated, which is the state that the confirmation needs.
  std::string id = ok("save_listing_draft", {{"input",
                                              {{"storeId", "store-1"},
                                               {"productName", "p"},
                                               {"targetLocale", "en-US"},
                                               {"genTitle", "old"}}}});
  ok("confirm_listing_draft", {{"id", id}});
  set_updated_at(id, "2000-01-01 00:00:00");
  // Taken after the time was set back, so the comparison at the end has an old `updatedAt` to
  // differ from.
  Json before = stored_draft(id);
  exec_sql(
      "UPDATE listing_draft SET created_at = '2000-01-01 00:00:00', model_used = 'kept' "
      "WHERE id = ?1",
      id);

  Json input = full_input();
  input["id"] = id;
  // A different store is sent on purpose. Regenerating must keep the draft's store, creation time
  // and model note, and replace the generated text, status and change time.
  input["storeId"] = "store-2";
  Json draft = generate(input);
  ASSERT_TRUE(draft.is_object()) << draft;
  EXPECT_EQ(draft["id"], id);
  EXPECT_EQ(draft["status"], "generated");
  EXPECT_EQ(draft["storeId"], "store-1");
  EXPECT_EQ(draft["createdAt"], "2000-01-01 00:00:00");
  EXPECT_EQ(draft["modelUsed"], "kept");
  EXPECT_EQ(draft["genTitle"], "Insulated Steel Water Bottle 1L");
  EXPECT_NE(draft["updatedAt"], before["updatedAt"]);
  EXPECT_EQ(drafts().size(), 1u);
}

TEST_F(ListingTest, OtherCommandsAreAnsweredWhileTheProviderIsSlow) {
  use_chat_model("openai", "slow");
  // The callback refers to this local promise, so the test must not return before the callback has
  // run. Waiting on the future further down takes care of that.
  std::promise<commands::Answer> done;
  auto generated = done.get_future();
  auto started = std::chrono::steady_clock::now();
  commands::invoke_command(state(), "generate_listing", Json{{"input", full_input()}},
                           [&done](commands::Answer a) { done.set_value(std::move(a)); });
  // Wait until the request is at the provider, then use the database.
  while (server.request_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The clock for the other commands starts only after the request has reached the provider;
  // measured earlier, they might run before generation was really waiting.
  auto asked = std::chrono::steady_clock::now();
  ok("get_all_config");
  ok("save_listing_draft",
     {{"input", {{"storeId", "s"}, {"productName", "p"}, {"targetLocale", "x"}}}});
  auto answered = std::chrono::steady_clock::now();
  // A third of the provider's delay leaves room for a slow machine and is still far below what the
  // commands would take if they had to wait for the reply.
  EXPECT_LT(answered - asked, std::chrono::milliseconds(testing::kSlowDelayMs / 3));
  // Shows that generation was still open when the two commands had finished. Without this check
  // the short time would prove nothing.
  EXPECT_EQ(generated.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  commands::Answer a = generated.get();
  EXPECT_TRUE(a.ok) << a.value;
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(testing::kSlowDelayMs));
  // One draft from the save made in the meantime and one from the generation, so neither write was
  // lost.
  EXPECT_EQ(drafts().size(), 2u);
}

// ---- drafts ----

TEST_F(ListingTest, SaveCreatesAndOverwritesDrafts) {
  std::string id = ok("save_listing_draft", {{"input",
                                              {{"storeId", "store-1"},
                                               {"productName", "Bottle"},
                                               {"targetLocale", "en-US"},
                                               {"genDescription", "d"}}}});
  // The generated id has the form of a version 4 UUID: 36 characters, with the version digit at
  // index 14, after eight digits, a hyphen, four digits and another hyphen.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  Json d = stored_draft(id);
  // Without a title the draft stays in its first state and no compliance check is stored, even
  // though a description was given.
  EXPECT_EQ(d["status"], "draft");
  EXPECT_TRUE(d["complianceJson"].is_null());
  EXPECT_TRUE(d["modelUsed"].is_null());
  EXPECT_EQ(d["genDescription"], "d");
  set_updated_at(id, "2000-01-01 00:00:00");

  // Same id with a title: generated, with its compliance text; store kept.
  Json input = {{"id", id},
                {"storeId", "store-2"},
                {"productName", "Bottle"},
                {"targetLocale", "en-US"},
                {"targetKeywords", " Steel ,, flask ,"},
                {"genTitle", "  Steel bottle  "},
                {"genBullets", "\n  Best Seller inside  \n\n plain \n"},
                {"genSearchTerms", ""}};
  // Saving under an existing id answers that same id and overwrites the draft. The different store
  // sent here is ignored, as the next checks show.
  EXPECT_EQ(ok("save_listing_draft", {{"input", input}}), id);
  d = stored_draft(id);
  EXPECT_EQ(d["status"], "generated");
  EXPECT_EQ(d["storeId"], "store-1");
  EXPECT_EQ(d["genBullets"], "\n  Best Seller inside  \n\n plain \n");
  EXPECT_EQ(d["targetKeywords"], " Steel ,, flask ,");
  EXPECT_EQ(d["genTitle"], "  Steel bottle  ");
  // The description was left out of the second save and is now null: saving replaces the text
  // fields and does not merge them.
  EXPECT_TRUE(d["genDescription"].is_null());
  EXPECT_NE(d["updatedAt"], "2000-01-01 00:00:00");
  // Texts are stored untouched but checked in cleaned form: the trimmed title "Steel bottle" has
  // 12 characters, and "Best Seller" is found in a bullet whatever its case. " Steel ,, flask ,"
  // yields two keywords, of which `flask` is not covered. One failed check makes `passed` false.
  EXPECT_EQ(
      d["complianceJson"],
      R"({"passed":false,"checks":[{"label":"违禁词","level":"fail","detail":"命中违禁/夸大词：best seller"},)"
      R"({"label":"字符数","level":"pass","detail":"标题 12/200 字符"},)"
      R"({"label":"关键词覆盖","level":"warn","detail":"未覆盖关键词：flask"},)"
      R"({"label":"A+ 模块","level":"warn","detail":"建议补 A+ 图文模块提升转化"}]})");

  // A confirmed draft saved without a title goes back to "draft".
  ok("confirm_listing_draft", {{"id", id}});
  // Taking the title away must also clear the old compliance text, which described a listing that
  // is no longer there.
  input.erase("genTitle");
  ok("save_listing_draft", {{"input", input}});
  d = stored_draft(id);
  EXPECT_EQ(d["status"], "draft");
  EXPECT_TRUE(d["genTitle"].is_null());
  EXPECT_TRUE(d["complianceJson"].is_null());

  // An explicit empty id is used as it is.
  EXPECT_EQ(
      ok("save_listing_draft",
         {{"input", {{"id", ""}, {"storeId", "s"}, {"productName", "p"}, {"targetLocale", ""}}}}),
      "");

  // The second input uses an ideographic space, which counts as blank just like the ordinary one.
  // Both fields share a message, so it does not say which was at fault.
  for (Json bad : {Json{{"storeId", " "}, {"productName", "p"}, {"targetLocale", "x"}},
                   Json{{"storeId", "s"}, {"productName", "\u3000"}, {"targetLocale", "x"}}}) {
    EXPECT_EQ(err("save_listing_draft", {{"input", bad}}),
              rejection("INVALID_INPUT", "参数无效: store_id / product_name 不能为空"));
  }
  // The first draft and the one with the empty id; the refused inputs added nothing.
  EXPECT_EQ(drafts().size(), 2u);
}

TEST_F(ListingTest, StatusChangesFollowTheWorkflow) {
  // Saves a minimal draft with the given extra members. A title is what decides whether the draft
  // starts as `draft` or as `generated`.
  auto save = [&](Json extra) {
    Json input = {{"storeId", "s"}, {"productName", "p"}, {"targetLocale", "en-US"}};
    input.update(extra);
    return ok("save_listing_draft", {{"input", input}}).get<std::string>();
  };
  std::string plain = save(Json::object());
  std::string generated = save({{"genTitle", "t"}});

  // The message for confirming names the current status, so its end changes with the draft; the
  // message for applying is the same in each refused state tried here.
  const Json need_generated =
      rejection("INVALID_INPUT", "参数无效: 仅「已生成」草稿可确认，当前状态：draft");
  const Json need_confirmed =
      rejection("INVALID_INPUT", "参数无效: 仅「已确认」草稿可应用，请先人工确认生成内容");
  EXPECT_EQ(err("confirm_listing_draft", {{"id", plain}}), need_generated);
  EXPECT_EQ(err("apply_listing_draft", {{"id", plain}}), need_confirmed);
  EXPECT_EQ(err("apply_listing_draft", {{"id", generated}}), need_confirmed);
  for (const char* command : {"confirm_listing_draft", "apply_listing_draft"}) {
    EXPECT_EQ(err(command, {{"id", "ghost"}}), rejection("NOT_FOUND", "未找到: 草稿不存在: ghost"));
  }
  // The refusals above must not have moved either draft.
  EXPECT_EQ(stored_draft(plain)["status"], "draft");
  EXPECT_EQ(stored_draft(generated)["status"], "generated");

  ok("confirm_listing_draft", {{"id", generated}});
  // A status cannot be entered twice: a confirmed draft is refused by confirm, and once applied,
  // the draft is refused by both commands.
  EXPECT_EQ(err("confirm_listing_draft", {{"id", generated}}),
            rejection("INVALID_INPUT", "参数无效: 仅「已生成」草稿可确认，当前状态：confirmed"));
  ok("apply_listing_draft", {{"id", generated}});
  EXPECT_EQ(err("confirm_listing_draft", {{"id", generated}}),
            rejection("INVALID_INPUT", "参数无效: 仅「已生成」草稿可确认，当前状态：applied"));
  EXPECT_EQ(err("apply_listing_draft", {{"id", generated}}), need_confirmed);
  EXPECT_EQ(stored_draft(generated)["status"], "applied");
}

TEST_F(ListingTest, ListsNewestChangeFirstAndFiltersByStore) {
  auto save = [&](const std::string& store) {
    return ok("save_listing_draft",
              {{"input", {{"storeId", store}, {"productName", "p"}, {"targetLocale", "x"}}}})
        .get<std::string>();
  };
  std::string a1 = save("a");
  std::string b1 = save("b");
  std::string a2 = save("a");
  // Saving refuses a blank store id; other writers may leave one.
  std::string empty = "no-store";
  // Goes around the save command, which would refuse this store id. Columns not named here are
  // left to the table's definition.
  exec_sql("INSERT INTO listing_draft (id, store_id, product_name) VALUES (?1, '', 'p')", empty);
  // The change times run against the order of creation for a1, b1 and a2, so a list sorted by
  // creation or insertion would not pass.
  set_updated_at(a1, "2026-01-03 00:00:00");
  set_updated_at(b1, "2026-01-02 00:00:00");
  set_updated_at(a2, "2026-01-01 00:00:00");
  set_updated_at(empty, "2025-01-01 00:00:00");

  // Reduces a list to its ids, which makes one comparison cover both the order and the selection.
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d["id"]);
    return out;
  };
  // A null store id means no filter, so the draft without a store is listed as well.
  EXPECT_EQ(ids(ok("list_listing_drafts", {{"storeId", nullptr}})),
            (std::vector<std::string>{a1, b1, a2, empty}));
  EXPECT_EQ(ids(ok("list_listing_drafts", {{"storeId", "a"}})), (std::vector<std::string>{a1, a2}));
  // An empty store id is an exact filter and finds the draft whose store is empty. The single
  // blank in the next check is not trimmed to that, so it finds nothing.
  EXPECT_EQ(ids(ok("list_listing_drafts", {{"storeId", ""}})), std::vector<std::string>{empty});
  EXPECT_EQ(ids(ok("list_listing_drafts", {{"storeId", " "}})), std::vector<std::string>{});
}

}  // namespace
}  // namespace velstrand
