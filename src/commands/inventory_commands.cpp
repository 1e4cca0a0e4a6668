#include "commands/modules.h"

namespace velstrand::commands {

void register_inventory_commands(CommandTable& t) { (void)t; }

}  // namespace velstrand::commands
