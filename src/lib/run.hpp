#pragma once
#include "commands/reply.hpp"

namespace shell {

// The program: builds the application context, starts the log, opens the
// window (or, when the program already runs, shows its window and ends) and
// runs the event loop until the program ends. `dispatch` carries out the
// page's commands.
int run(int argc, char** argv, commands::Dispatch dispatch);

}  // namespace shell
