#include "commands/modules.h"

namespace velstrand::commands {

void register_profit_commands(CommandTable& t) { (void)t; }

}  // namespace velstrand::commands
