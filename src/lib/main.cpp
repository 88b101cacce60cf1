#include <cstdlib>
#include <memory>

#include "lib/core.hpp"
#include "lib/events.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  std::unique_ptr<shell::Core> core;
  const int status = shell::run(argc, argv, [&core](const shell::AppDirs& dirs, const shell::Desktop& desktop) {
    core = std::make_unique<shell::Core>(
        dirs.data, shell::configured_address(std::getenv("HELIX_ADDRESS")), desktop,
        [](std::string_view event, const std::string& payload) -> std::expected<void, std::string> {
          shell::emit_event(event, payload);
          return {};
        });
    shell::Core* c = core.get();
    return shell::CoreHandle{core->dispatch(), [c](helix::client::Key key) { c->press(key); },
                             [c](bool gained) { c->focus_changed(gained); }};
  });
  // The core's threads stop here, while everything they use is still there,
  // rather than during the teardown of statics after main.
  core.reset();
  return status;
}
