#pragma once
// Waiting for the first of several events, fairly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/asio/awaitable.hpp>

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

// Runs the waits side by side on the caller's executor and returns the index
// of the first to finish; the others are cancelled, and have ended, when this
// returns. They are started in a random order each time, so when several are
// ready at once none of them always wins. The winner's failure is thrown
// again here; the losers' (their cancellation) are dropped. At least one wait.
boost::asio::awaitable<std::size_t> first_of(std::vector<boost::asio::awaitable<void>> waits,
                                             WaitOrder& random);

}  // namespace helix::session
