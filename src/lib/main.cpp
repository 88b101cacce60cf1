#include <cstdlib>
#include <memory>

#include "lib/core.hpp"
#include "lib/events.hpp"
#include "lib/kept_tray.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  std::unique_ptr<shell::Core> core;
  const int status = shell::run(argc, argv, [&core](const shell::AppDirs& dirs) {
    core = std::make_unique<shell::Core>(
        dirs.data, shell::configured_address(std::getenv("HELIX_ADDRESS")),
        std::make_shared<shell::KeptTray>(),
        [](std::string_view event, const std::string& payload) -> std::expected<void, std::string> {
          shell::emit_event(event, payload);
          return {};
        });
    return core->dispatch();
  });
  // The core's threads stop here, while everything they use is still there,
  // rather than during the teardown of statics after main.
  core.reset();
  return status;
}
