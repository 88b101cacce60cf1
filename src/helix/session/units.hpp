#pragma once
// What the run loop needs from the unit client and from discovery, and
// nothing more: the production form sits on HelixClient and find_units,
// tests script their own.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "helix/client/error.hpp"
#include "helix/discovery/candidate.hpp"
#include "helix/discovery/plan.hpp"
#include "helix/model/device_addr.hpp"
#include "helix/model/status.hpp"

namespace helix::session {

using StatusResult = std::expected<model::Status, client::HelixError>;

// What a network search gives back: the units found, sorted by host text,
// and why none was found when none was.
struct Found {
  std::vector<discovery::Candidate> units{};
  std::optional<discovery::Hint> hint{};
};

// Called after every address of a sweep with the finished count and the
// sweep's total.
using Progress = std::function<void(std::uint64_t scanned, std::uint64_t total)>;

class UnitAccess {
 public:
  virtual ~UnitAccess() = default;

  // One identification probe (no retry), within `timeout`.
  virtual boost::asio::awaitable<StatusResult> identify(const model::DeviceAddr& addr,
                                                        std::chrono::milliseconds timeout) = 0;

  // Drops the pooled connections; later requests open fresh ones.
  virtual void reset_connections() = 0;

  // One status request in the unit's learned family, no retry, within
  // `timeout`.
  virtual boost::asio::awaitable<StatusResult> poll_status(const model::DeviceAddr& addr,
                                                           std::chrono::milliseconds timeout) = 0;

  // The whole network search of one plan. Cancelling the awaiting task
  // abandons it and every probe under way.
  virtual boost::asio::awaitable<Found> find_units(const discovery::Plan& plan,
                                                   Progress progress) = 0;
};

}  // namespace helix::session
