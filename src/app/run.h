// The desktop program's start-up sequence and run loop; never returns.
#pragma once

namespace velstrand::app {

[[noreturn]] void run(int argc, char** argv);

}  // namespace velstrand::app
