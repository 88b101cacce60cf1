#pragma once
// Starting the program anew from its (just replaced) file, in this process's
// place: the desktop's restart calls this once the window's state is stored.
#include <filesystem>
#include <string>
#include <vector>

namespace updates {

// Runs `executable` with `args` (args[0] first) in place of this process.
// Comes back only when that failed, with the system's reason.
std::string restart_program(const std::filesystem::path& executable, const std::vector<std::string>& args);

}  // namespace updates
