#pragma once
// GTK and the web view may only be touched from the main thread; work from
// other threads is queued to it. Queued work runs in the order it was queued.
#include <functional>

namespace shell {

void on_main_thread(std::function<void()> work);

}  // namespace shell
