/*
 * Builds the null-terminated argument array that execv expects, borrowing the strings of args, and
 * returns only if the call fails.
 */
#include "updates/restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace updates {

std::string restart_program(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(executable.c_str(), argv.data());
  return std::strerror(errno);
}

}  // namespace updates
