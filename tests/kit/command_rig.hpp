#pragma once
// What the command tests share: a session connected to a fake unit whose
// polls come only when a command wakes it, and readers of the unit's log that
// tell a command's request from a poll.
#include <cstddef>
#include <optional>
#include <string>

#include "commands/reply.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

// Polls far apart, a wake-up's poll almost at once: every poll the unit sees
// after a command is that command's wake-up.
helix::session::Timing woken_only();
// Short time-outs, so a silent unit fails within a test's patience.
helix::client::ClientSettings quick_client();

// A session connected (when `unit` is given) on woken_only and `settings`.
struct CommandRig : ConnectedSession {
  explicit CommandRig(std::optional<helix::model::DeviceAddr> unit,
                      helix::client::ClientSettings settings = quick_client());
};

// True for the unit's status requests, of either family.
bool is_poll(const std::string& target);
std::size_t polls(const FakeUnit& unit);
// The last target that was no poll; empty when there is none.
std::string last_command(const FakeUnit& unit);
// Every target that was no poll, in order.
std::vector<std::string> commands_sent(const FakeUnit& unit);

// Settles, runs one call and counts the polls that follow it.
std::size_t polls_after(const CommandRig& rig, const FakeUnit& unit, const std::string& name,
                        const char* args, commands::Reply* reply = nullptr);

}  // namespace kit
