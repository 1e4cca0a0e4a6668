// Connection tests of provider settings and stored models. Both wait on a
// provider, so they run on the worker pool.
#include "commands/modules.h"
#include "services/provider/connection_test.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace provider = services::provider;

void register_connection_test_commands(CommandTable& t) {
  t.add(
      "test_model_connection",
      [](const Call& c) {
        auto model_id = c.text("modelId");
        return answer(provider::test_model_connection(c.state(), model_id));
      },
      Mode::Async);
  t.add(
      "test_provider_config",
      [](const Call& c) {
        auto protocol = c.text("protocol");
        auto endpoint = c.opt_text("endpoint");
        auto api_key = c.text("apiKey");
        auto model = c.opt_text("model");
        return answer(provider::test_provider_config(protocol, endpoint, api_key, model));
      },
      Mode::Async);
}

}  // namespace velstrand::commands
