/*
 * Builds sessions with short time-outs for command tests and filters status reads out of a unit's
 * log, so that what remains is the commands in the order sent.
 */
#include "kit/command_rig.hpp"

#include <gtest/gtest.h>

namespace kit {

using namespace std::chrono_literals;

helix::client::ClientSettings quick_client() {
  helix::client::ClientSettings settings;
  settings.transport.connect_timeout = 300ms;
  settings.command_timeout = 1s;
  return settings;
}

CommandRig::CommandRig(std::optional<helix::model::DeviceAddr> unit,
                       helix::client::ClientSettings settings)
    : ConnectedSession(unit, woken_only(), std::move(settings)) {
  // EXPECT records the failure and lets the constructor finish, so a test still runs after a
  // failed connection.
  if (unit) {
    EXPECT_TRUE(connected());
  }
}

std::vector<std::string> commands_sent(const FakeUnit& unit) {
  std::vector<std::string> out;
  for (auto& t : unit.targets())
    if (!is_status_read(t)) out.push_back(std::move(t));
  return out;
}

std::string last_command(const FakeUnit& unit) {
  const auto all = commands_sent(unit);
  return all.empty() ? std::string() : all.back();
}

}  // namespace kit
