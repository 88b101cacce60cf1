#pragma once
// Waiting for the first of several events, fairly.
#include <cstddef>
#include <random>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace helix::session {

// Runs the waits side by side on the caller's executor and returns the index
// of the first to finish; the others are cancelled, and have ended, when this
// returns. They are started in a random order each time, so when several are
// ready at once none of them always wins. The winner's failure is thrown
// again here; the losers' (their cancellation) are dropped. At least one wait.
boost::asio::awaitable<std::size_t> first_of(std::vector<boost::asio::awaitable<void>> waits,
                                             std::mt19937& random);

}  // namespace helix::session
