#include "commands/modules.h"

namespace velstrand::commands {

void register_alert_commands(CommandTable& t) { (void)t; }

}  // namespace velstrand::commands
