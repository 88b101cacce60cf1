#pragma once
// The run loop's unit access in the program: the unit client for probes and
// status polls, and a network search over it.
#include <functional>
#include <memory>

#include "helix/client/helix_client.hpp"
#include "helix/session/units.hpp"

namespace helix::session {

// The network search of one plan on the client (discovery's find_units in the
// program; tests give their own).
using NetworkSearch = std::function<boost::asio::awaitable<Found>(
    client::HelixClient& client, const discovery::Plan& plan, Progress progress)>;

class HelixUnits final : public UnitAccess {
 public:
  HelixUnits(std::shared_ptr<client::HelixClient> client, NetworkSearch search);

  boost::asio::awaitable<StatusResult> identify(const model::DeviceAddr& addr,
                                                std::chrono::milliseconds timeout) override;
  void reset_connections() override;
  // In the family identify learned: the B-series status under its CGI name,
  // else a Helix "getStatus"; never retried.
  boost::asio::awaitable<StatusResult> poll_status(const model::DeviceAddr& addr,
                                                   std::chrono::milliseconds timeout) override;
  boost::asio::awaitable<Found> find_units(const discovery::Plan& plan,
                                           Progress progress) override;

 private:
  std::shared_ptr<client::HelixClient> client_;
  NetworkSearch search_;
};

}  // namespace helix::session
