// The command modules; each adds its commands to the table. One line per
// module here and in registry.cpp.
#pragma once

#include "commands/dispatch.h"

namespace velstrand::commands {

void register_settings_commands(CommandTable& table);

}  // namespace velstrand::commands
