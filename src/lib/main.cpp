#include <string>

#include "commands/reply.hpp"
#include "lib/run.hpp"

namespace {

// The page's commands. Until the core's dispatcher is built, every name gets
// the dispatcher's own answer for a name it does not know.
commands::Dispatch core_dispatch() {
  return [](const std::string& name, json::Value, commands::ReplySink reply) {
    reply(commands::Reply::reject_text("Command " + name + " not found"));
  };
}

}  // namespace

int main(int argc, char** argv) { return shell::run(argc, argv, core_dispatch()); }
