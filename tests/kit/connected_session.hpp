#pragma once
// A session on the real unit client, started with a unit's address and no
// network search, with the dispatcher's context over it: the rig of the
// command tests and benchmarks.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/dispatch.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"

namespace kit {

class FakeUnit;

// A session timing whose polls come only when woken, so every poll a unit
// sees after a command is that command's wake-up.
helix::session::Timing woken_only();

// The parts of a session on `client` that never searches the network: its
// plan is empty and its search finds nothing (calling `searched` first, when
// given); it remembers addresses in `record`. Timing, the configured unit and
// the listener are the caller's.
helix::session::Session::Parts client_parts(std::shared_ptr<helix::client::HelixClient> client,
                                            std::shared_ptr<SessionMemoryStore::Record> record,
                                            std::function<void()> searched = {});

class ConnectedSession {
 public:
  // Connects to `unit` (when given) through the known-address probe and waits
  // until the session says connected, at most `limit`.
  ConnectedSession(std::optional<helix::model::DeviceAddr> unit, helix::session::Timing timing,
                   helix::client::ClientSettings settings = {},
                   std::chrono::milliseconds limit = std::chrono::seconds(30));

  bool connected() const { return connected_; }

  // Dispatches one call and waits for its reply.
  commands::Reply call(const std::string& name, const char* args = "{}") const;

  IoThread io{2};
  std::shared_ptr<helix::client::HelixClient> client;
  std::shared_ptr<helix::session::Session> session;
  commands::Context context;

 private:
  bool connected_ = false;
};

// Settles, dispatches one call on `session` and counts the polls of `unit`
// that follow it (under woken_only, the call's wake-up).
std::size_t polls_after(const ConnectedSession& session, const FakeUnit& unit, const std::string& name,
                        const char* args = "{}", commands::Reply* reply = nullptr);

}  // namespace kit
