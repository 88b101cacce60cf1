#pragma once
// Time as the session sees it. The run loop reads the monotonic and the wall
// clock and sleeps only through this, so tests can run it on virtual time.
#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace helix::session {

using Instant = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;

  virtual Instant now() const = 0;
  virtual WallTime wall_now() const = 0;

  // Resumes at `when` (at once if it has passed) on the caller's executor.
  // Cancellation ends the wait by throwing operation_aborted, like any other
  // awaited operation, so an abandoned task cannot run on past it.
  virtual boost::asio::awaitable<void> sleep_until(Instant when) = 0;

  boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration d) {
    return sleep_until(now() + d);
  }
};

// The steady and the system clock, with Asio timers.
std::shared_ptr<Clock> system_clock();

}  // namespace helix::session
