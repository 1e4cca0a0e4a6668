#include "commands/modules.h"

namespace velstrand::commands {

void register_connection_test_commands(CommandTable& t) { (void)t; }

}  // namespace velstrand::commands
