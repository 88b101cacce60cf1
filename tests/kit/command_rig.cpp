#include "kit/command_rig.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace kit {

using namespace std::chrono_literals;

helix::session::Timing woken_only() {
  auto t = helix::session::Timing::defaults();
  t.poll_focused = t.poll_unfocused = 60s;
  t.wake_delay = 5ms;
  return t;
}

helix::client::ClientSettings quick_client() {
  helix::client::ClientSettings settings;
  settings.transport.connect_timeout = 300ms;
  settings.command_timeout = 1s;
  return settings;
}

CommandRig::CommandRig(std::optional<helix::model::DeviceAddr> unit,
                       helix::client::ClientSettings settings)
    : ConnectedSession(unit, woken_only(), std::move(settings)) {
  if (unit) {
    EXPECT_TRUE(connected());
  }
}

bool is_poll(const std::string& target) {
  return target == "/getStatus" || without_time_stamp(target).ends_with("?status");
}

std::size_t polls(const FakeUnit& unit) {
  std::size_t n = 0;
  for (const auto& t : unit.targets())
    if (is_poll(t)) ++n;
  return n;
}

std::vector<std::string> commands_sent(const FakeUnit& unit) {
  std::vector<std::string> out;
  for (auto& t : unit.targets())
    if (!is_poll(t)) out.push_back(std::move(t));
  return out;
}

std::string last_command(const FakeUnit& unit) {
  const auto all = commands_sent(unit);
  return all.empty() ? std::string() : all.back();
}

std::size_t polls_after(const CommandRig& rig, const FakeUnit& unit, const std::string& name,
                        const char* args, commands::Reply* reply) {
  std::this_thread::sleep_for(50ms);
  const std::size_t before = polls(unit);
  commands::Reply r = rig.call(name, args);
  std::this_thread::sleep_for(150ms);
  if (reply) *reply = std::move(r);
  return polls(unit) - before;
}

}  // namespace kit
