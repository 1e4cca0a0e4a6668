#include "platform/main_thread.h"

#include <glib.h>

namespace velstrand::platform {

void run_on_main_thread(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  // Always queued: invoking directly would run `fn` on a worker whenever
  // that worker manages to acquire the idle default context.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace velstrand::platform
