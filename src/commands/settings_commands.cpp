// Settings, roles and system information.
#include "commands/modules.h"
#include "services/settings.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace settings = services::settings;

namespace {

// Works without application state and builds both answers by hand, success as a plain JSON string
// and failure as a code and message object.
Answer greet(const Call& c) {
  std::string name = c.text("name");
  // Only a zero-length name is refused; one made of spaces passes.
  if (name.empty()) {
    // The code matches that of ErrorKind::InvalidInput, but the message lacks the prefix
    // AppError::message() would add.
    return {false, Json{{"code", "INVALID_INPUT"}, {"message", "名称不能为空"}}};
  }
  return {true, Json("Hello, " + name + "! 欢迎使用 Velstrand!")};
}

// Keeps the accepted role names in one place; the chosen role travels on as a string.
std::string role_argument(const Call& c) {
  return c.variant("role", "Role", {"boss", "operator", "advertiser", "finance", "viewer"});
}

}  // namespace

void register_settings_commands(CommandTable& t) {
  t.add("greet", greet);
  t.add("get_system_info", [](const Call& c) -> Answer {
    // The service gets only the data folder's path as text, and its result is wrapped as a success
    // directly.
    return {true, Json(settings::system_info(c.state().data_dir().string()))};
  });
  t.add("get_all_config",
        [](const Call& c) { return answer(settings::get_all_config(c.state())); });
  t.add("get_config", [](const Call& c) {
    auto key = c.text("key");
    return answer(settings::get_config(c.state(), key));
  });
  t.add("set_config", [](const Call& c) {
    auto key = c.text("key");
    auto value = c.text("value");
    return answer(settings::set_config(c.state(), key, value));
  });
  t.add("delete_config", [](const Call& c) {
    auto key = c.text("key");
    return answer(settings::delete_config(c.state(), key));
  });
  t.add("get_current_role",
        [](const Call& c) { return answer(settings::get_current_role(c.state())); });
  t.add("set_current_role", [](const Call& c) {
    auto role = role_argument(c);
    return answer(settings::set_current_role(c.state(), role));
  });
}

}  // namespace velstrand::commands
