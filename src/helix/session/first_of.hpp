#pragma once
// Waiting for the first of several events, fairly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "helix/session/signal.hpp"

namespace helix::session {

// Draws the waits' order (SplitMix64). It needs a few bits at a time, the
// first as cheap and as well mixed as the next, from any seed: a Mersenne
// twister fills 624 words before its first number, which showed in every
// start of the run loop, and a small congruential engine gives nearly the
// same first number for nearby seeds.
class WaitOrder {
 public:
  using result_type = std::uint64_t;
  explicit WaitOrder(std::uint64_t seed = 0) : state_(seed) {}
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  result_type operator()() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// One thing a race waits for: a task, run side by side with the others and
// cancelled when it loses; or an inbox, which is only watched (no task, and
// losing cancels nothing: its watch is dropped where the race ends).
using Contender = std::variant<boost::asio::awaitable<void>, Inbox*>;

// Runs the waits side by side on the caller's executor, which must be the
// inboxes' own, and returns the index of the first to finish; the other
// tasks are cancelled, and have ended, when this returns. They are started
// in a random order each time, so when several are ready at once none of
// them always wins; an inbox that is ready when its turn comes wins at once,
// and the waits after it are not started. The winner's failure is thrown
// again here; the losers' (their cancellation) are dropped. At least one
// wait; `waits` must outlive the call. Cancelling the caller cancels every
// task and ends the race at the first inbox in the order, without a throw
// (as that inbox's own wait would have ended), or else at the first task to
// end, whose failure comes through as the winner's.
boost::asio::awaitable<std::size_t> first_of(std::span<Contender> waits, WaitOrder& random);

// The same for tasks alone.
boost::asio::awaitable<std::size_t> first_of(std::vector<boost::asio::awaitable<void>> waits,
                                             WaitOrder& random);

}  // namespace helix::session
