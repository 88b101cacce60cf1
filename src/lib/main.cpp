#include <cstdlib>
#include <memory>

#include "lib/core.hpp"
#include "lib/events.hpp"
#include "lib/kept_tray.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  // The core lives until the process ends; nothing of it runs at exit.
  static std::unique_ptr<shell::Core> core;
  return shell::run(argc, argv, [](const shell::AppDirs& dirs) {
    core = std::make_unique<shell::Core>(
        dirs.data, shell::configured_address(std::getenv("HELIX_ADDRESS")),
        std::make_shared<shell::KeptTray>(),
        [](std::string_view event, const json::Value& payload) -> std::expected<void, std::string> {
          shell::emit_event(std::string(event), payload);
          return {};
        });
    return core->dispatch();
  });
}
