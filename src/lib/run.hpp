#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "commands/reply.hpp"
#include "helix/client/key.hpp"
#include "listener/state_listener.hpp"
#include "shell/dirs.hpp"

namespace app {
class Services;
class Dialogs;
}

namespace shell {

// What the shell hands the core when it starts it.
struct Desktop {
  std::shared_ptr<listener::Tray> tray;  // the tray's texts and the media controls
  std::shared_ptr<app::Services> services;
  std::shared_ptr<std::atomic<bool>> keep_in_tray;  // set at start
  std::shared_ptr<app::Dialogs> dialogs = nullptr;   // the saving commands' file dialogs
};

// What the shell reaches the core through. Empty functions do nothing.
struct CoreHandle {
  commands::Dispatch dispatch;
  std::function<void(helix::client::Key)> press;  // the tray's items and the media keys
  std::function<void(bool gained)> focus;         // the window's focus changes
};

// Starts the core once the application's folders are known, in the first
// instance only.
using StartCore = std::function<CoreHandle(const AppDirs& dirs, const Desktop& desktop)>;

// The program: builds the application context, starts the log, opens the
// window (or, when the program already runs, shows its window and ends) and
// runs the event loop until the program ends. `start_core` starts what
// carries out the page's commands.
int run(int argc, char** argv, StartCore start_core);

}  // namespace shell
