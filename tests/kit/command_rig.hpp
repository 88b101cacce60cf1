#pragma once
// What the command tests share: a session connected to a fake unit whose
// polls come only when a command wakes it (kit::woken_only), and readers of
// the unit's log that tell a command's request from a status read.
#include <cstddef>
#include <optional>
#include <string>

#include "commands/reply.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

// Short time-outs, so a silent unit fails within a test's patience.
helix::client::ClientSettings quick_client();

// A session connected (when `unit` is given) on woken_only and `settings`.
struct CommandRig : ConnectedSession {
  explicit CommandRig(std::optional<helix::model::DeviceAddr> unit,
                      helix::client::ClientSettings settings = quick_client());
};

// The last target that was no status read; empty when there is none.
std::string last_command(const FakeUnit& unit);
// Every target that was no status read, in order.
std::vector<std::string> commands_sent(const FakeUnit& unit);

}  // namespace kit
