#pragma once
#include <functional>

#include "commands/reply.hpp"
#include "shell/dirs.hpp"

namespace shell {

// Starts the core once the application's folders are known, in the first
// instance only, and gives back how the page's commands are carried out.
using StartCore = std::function<commands::Dispatch(const AppDirs& dirs)>;

// The program: builds the application context, starts the log, opens the
// window (or, when the program already runs, shows its window and ends) and
// runs the event loop until the program ends. `start_core` starts what
// carries out the page's commands.
int run(int argc, char** argv, StartCore start_core);

}  // namespace shell
