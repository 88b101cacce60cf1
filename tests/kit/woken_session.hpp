#pragma once
// A session for command tests whose polls come only when it is woken, so
// every status request a unit sees after a command is that command's
// wake-up; with quick time-outs, and a count of those polls.
#include <chrono>
#include <cstddef>
#include <string>

#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

inline helix::session::Timing woken_only() {
  using namespace std::chrono_literals;
  auto t = helix::session::Timing::defaults();
  t.poll_focused = t.poll_unfocused = 60s;
  t.wake_delay = 5ms;
  return t;
}

inline helix::client::ClientSettings quick_client() {
  using namespace std::chrono_literals;
  helix::client::ClientSettings settings;
  settings.transport.connect_timeout = 300ms;
  settings.command_timeout = 1s;
  return settings;
}

// A status request of either family.
inline bool is_poll(const std::string& target) {
  return target == "/getStatus" || without_time_stamp(target).ends_with("?status");
}

inline std::size_t polls(const FakeUnit& unit) {
  std::size_t n = 0;
  for (const auto& t : unit.targets()) n += is_poll(t);
  return n;
}

}  // namespace kit
