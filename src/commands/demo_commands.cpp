// Demo data: detect, seed and clear.
#include "commands/modules.h"
#include "services/demo.h"
#include "state/app_state.h"

namespace velstrand::commands {

namespace demo = services::demo;

// None of these reads a key, so the payload is never looked at and even a bytes payload gets
// through to the service.
void register_demo_commands(CommandTable& t) {
  t.add("is_demo_seeded", [](const Call& c) { return answer(demo::is_demo_seeded(c.state())); });
  t.add("seed_demo_data", [](const Call& c) { return answer(demo::seed_demo_data(c.state())); });
  t.add("clear_demo_data", [](const Call& c) { return answer(demo::clear_demo_data(c.state())); });
}

}  // namespace velstrand::commands
