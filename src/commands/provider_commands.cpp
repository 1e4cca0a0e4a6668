// Model provider accounts and the AI models under them.
#include "commands/modules.h"
#include "services/provider/provider.h"
#include "state/app_state.h"

namespace velstrand::services::provider {

// Accepts an object, or an array whose elements follow the order of the field list. For example,
// ["a1", "Main", null, "p", null, null] gives id "a1", name "Main" and protocol "p", with the rest
// empty.
ProviderAccountInput ProviderAccountInput::read(const Json& value) {
  record::RecordReader r(value, "ProviderAccountInput",
                         {"id", "name", "endpoint", "protocol", "extra", "apiKey"});
  ProviderAccountInput in;
  // An absent or null optional field becomes an empty optional, while "" stays an empty string.
  // The fields read with text() throw ArgError when absent or null.
  in.id = r.opt_text("id");
  in.name = r.text("name");
  in.endpoint = r.opt_text("endpoint");
  in.protocol = r.text("protocol");
  in.extra = r.opt_text("extra");
  in.apiKey = r.opt_text("apiKey");
  return in;
}

AiModelInput AiModelInput::read(const Json& value) {
  // The array form needs exactly seven elements, so inserting or moving a name here changes what
  // positional callers send.
  record::RecordReader r(value, "AiModelInput",
                         {"id", "accountId", "kind", "model", "displayName", "params", "extra"});
  AiModelInput in;
  in.id = r.opt_text("id");
  // Fields are checked in reading order: a record lacking both accountId and kind is reported as
  // missing `accountId`.
  in.accountId = r.text("accountId");
  in.kind = r.text("kind");
  in.model = r.text("model");
  in.displayName = r.opt_text("displayName");
  in.params = r.opt_text("params");
  in.extra = r.opt_text("extra");
  return in;
}

}  // namespace velstrand::services::provider

namespace velstrand::commands {

namespace provider = services::provider;

void register_provider_commands(CommandTable& t) {
  t.add("list_provider_accounts",
        [](const Call& c) { return answer(provider::list_provider_accounts(c.state())); });
  t.add("save_provider_account", [](const Call& c) {
    auto input = c.record<provider::ProviderAccountInput>();
    return answer(provider::save_provider_account(c.state(), input));
  });
  t.add("delete_provider_account", [](const Call& c) {
    auto id = c.text("id");
    return answer(provider::delete_provider_account(c.state(), id));
  });
  t.add("list_ai_models", [](const Call& c) {
    auto account_id = c.opt_text("accountId");
    return answer(provider::list_ai_models(c.state(), account_id));
  });
  t.add("save_ai_model", [](const Call& c) {
    auto input = c.record<provider::AiModelInput>();
    return answer(provider::save_ai_model(c.state(), input));
  });
  t.add("delete_ai_model", [](const Call& c) {
    auto id = c.text("id");
    return answer(provider::delete_ai_model(c.state(), id));
  });
  t.add("set_ai_model_enabled", [](const Call& c) {
    // Reading into locals fixes the order of the two reads; C++ leaves the evaluation order of
    // function arguments unspecified.
    auto id = c.text("id");
    auto enabled = c.flag("enabled");
    return answer(provider::set_ai_model_enabled(c.state(), id, enabled));
  });
  t.add("set_default_ai_model", [](const Call& c) {
    auto id = c.text("id");
    return answer(provider::set_default_ai_model(c.state(), id));
  });
  // The "active" model is simply the default one for the given kind, so its service call is
  // load_default_model.
  t.add("get_active_ai_model", [](const Call& c) {
    auto kind = c.text("kind");
    return answer(provider::load_default_model(c.state(), kind));
  });
}

}  // namespace velstrand::commands
