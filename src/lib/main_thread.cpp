#include "lib/main_thread.hpp"

#include <glib.h>

namespace shell {

void on_main_thread(std::function<void()> work) {
  // Idle sources of one priority are dispatched in the order they were added.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace shell
