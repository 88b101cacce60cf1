#pragma once
// The network search of one session search: Hello first, then up to three
// sweeps, and the reason when nothing was found.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/discovery/candidate.hpp"
#include "helix/discovery/plan.hpp"
#include "helix/discovery/settings.hpp"

namespace helix::discovery {

// Connect time-outs of the three sweeps: the own blocks, their addresses that
// did not answer in time, the neighbouring blocks.
inline constexpr Duration NEAR_CONNECT = std::chrono::milliseconds(450);
inline constexpr Duration RETRY_CONNECT = std::chrono::milliseconds(1500);
inline constexpr Duration FAR_CONNECT = std::chrono::milliseconds(800);

// More addresses than this, all unreachable, and the search blames the
// system's local-network permission.
inline constexpr std::uint64_t DENIED_ABOVE = 3;

struct SearchResult {
  std::vector<Candidate> units;  // sorted by host text
  std::optional<Hint> hint;      // only when no unit was found
};

// Hello to the targets, then every answer asked on `port`, all at once (at
// most MAX_PROBES), but only those whose sender the settings allow (private
// addresses). Logs each answer and the count of confirmed units.
boost::asio::awaitable<std::vector<Candidate>> discover(
    client::HelixClient& client, std::vector<boost::asio::ip::udp::endpoint> targets,
    std::uint16_t port, Settings settings = {});

// The whole search of a plan; each sweep reports its own progress from 0 to
// its own total. A plan without addresses sends nothing and gives Offline.
// Cancelling the caller abandons the search and every probe under way.
boost::asio::awaitable<SearchResult> find_units(Plan plan, client::HelixClient& client,
                                                Progress progress, Settings settings = {});

}  // namespace helix::discovery
