/*
 * Backs the session's Clock with the standard clocks and an Asio timer, holding no state between
 * calls.
 */
#include "helix/session/clock.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace helix::session {

namespace {
class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  WallTime wall_now() const override { return std::chrono::system_clock::now(); }

  boost::asio::awaitable<void> sleep_until(Instant when) override {
    // The timer lives in this coroutine's frame, so each sleep has its own and ending one leaves
    // the others running.
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, when);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
};
}  // namespace

std::shared_ptr<Clock> system_clock() { return std::make_shared<SystemClock>(); }

}  // namespace helix::session
