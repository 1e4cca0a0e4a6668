#include "commands/modules.h"

namespace velstrand::commands {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    register_settings_commands(t);
    return t;
  }();
  return table;
}

}  // namespace velstrand::commands
