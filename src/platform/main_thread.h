// Handing work to the thread that runs the window system's event loop.
// WebKit and GTK objects may only be touched there; replies of commands that
// finish on a worker thread come back through this.
#pragma once

#include <functional>

namespace velstrand::platform {

// Queues `fn` to the main loop, which runs it on the main thread in the
// order queued. Safe from any thread.
void run_on_main_thread(std::function<void()> fn);

}  // namespace velstrand::platform
