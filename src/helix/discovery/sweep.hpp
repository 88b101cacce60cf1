#pragma once
// The connection sweep: a TCP connect to each of many addresses, and a status
// probe of every one that accepts.
#include <cstdint>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/discovery/candidate.hpp"
#include "helix/discovery/settings.hpp"

namespace helix::discovery {

struct SweepResult {
  std::vector<Candidate> found;                         // sorted by host text
  std::vector<boost::asio::ip::tcp::endpoint> retry;    // NoAnswer, in the order they finished
  std::uint64_t total = 0;                              // addresses given
  std::uint64_t unreachable = 0;                        // Unreachable outcomes
};

// Refused, Unreachable (host or network unreachable) or NoAnswer (anything
// else, a reset included); Connected for no error.
Reach reach_of(const boost::system::error_code& ec);

// The real probe connection: connect within `timeout`, then close at once.
boost::asio::awaitable<Reach> connect_probe(boost::asio::ip::tcp::endpoint to, Duration timeout);

// Probes every address, at most MAX_PROBES at once, started in list order and
// counted as they finish; an address that accepts is asked (ask) on its own
// port. No progress call for an empty list. Cancelling the caller abandons
// every probe under way.
boost::asio::awaitable<SweepResult> sweep(client::HelixClient& client,
                                          std::vector<boost::asio::ip::tcp::endpoint> addresses,
                                          Duration connect_timeout, Progress progress,
                                          Settings settings = {});

}  // namespace helix::discovery
