#pragma once
// Virtual time for the session's run loop: a clock whose sleepers wake only
// when the test moves time on, and a driver that moves it on as soon as every
// task on the context is waiting. Hours of run loop pass in milliseconds.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <boost/asio/io_context.hpp>

#include "helix/session/clock.hpp"

namespace kit {

class SessionVirtualTime final : public helix::session::Clock {
 public:
  using Instant = helix::session::Instant;
  using WallTime = helix::session::WallTime;
  using Duration = std::chrono::steady_clock::duration;

  // The wall clock starts at `wall_start` ms since the epoch.
  explicit SessionVirtualTime(boost::asio::io_context& io,
                              std::int64_t wall_start_ms = 1'700'000'000'000);

  Instant now() const override { return now_; }
  WallTime wall_now() const override;
  boost::asio::awaitable<void> sleep_until(Instant when) override;

  // The moment the clock was made, and how far time has moved since.
  Instant start() const { return start_; }
  Duration elapsed() const { return now_ - start_; }
  std::int64_t wall_start_ms() const { return wall_start_ms_; }

  // Runs every handler that is ready and every sleeper that is due, without
  // moving time, until nothing is left to run.
  void settle();
  // Moves time forward by `d`, waking sleepers in their order on the way.
  void advance(Duration d);
  void run_until(Instant t);
  // Moves time on until `done` holds, but not past `limit` from now; whether
  // it holds.
  bool run_until(const std::function<bool()>& done, Duration limit);

  std::size_t sleepers() const { return queue_->size(); }

 private:
  struct Sleeper;
  using Key = std::pair<Instant, std::uint64_t>;
  // Shared with the sleeping frames, which may outlive the clock when the
  // context is torn down after it.
  using Queue = std::map<Key, std::shared_ptr<Sleeper>>;
  bool wake_due();

  boost::asio::io_context& io_;
  Instant start_;
  Instant now_;
  std::int64_t wall_start_ms_;
  std::uint64_t next_id_ = 0;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace kit
