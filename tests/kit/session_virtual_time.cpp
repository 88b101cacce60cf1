/*
 * Keeps sleeping coroutines in a map ordered by wake time and drives the io_context by hand.
 * sleep_until queues its caller and suspends it; run_until alternates settle, which runs handlers
 * and wakes whatever is due, with a jump of now_ to the earliest queued instant. No lock guards
 * the clock or its queue, so the context has to be driven from one thread.
 */
#include "kit/session_virtual_time.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kit {

namespace asio = boost::asio;

// A real timer that never expires stands for the sleep; waking it is
// cancelling it with `woken` set, which tells it from the task being
// cancelled.
struct SessionVirtualTime::Sleeper {
  explicit Sleeper(const asio::any_io_executor& ex)
      : timer(ex, asio::steady_timer::time_point::max()) {}
  asio::steady_timer timer;
  bool woken = false;
};

SessionVirtualTime::SessionVirtualTime(asio::io_context& io, std::int64_t wall_start_ms)
    // Far from the steady clock's zero, so "now minus a while" stays valid.
    : io_(io),
      start_(Instant{} + std::chrono::hours(1000)),
      now_(start_),
      wall_start_ms_(wall_start_ms) {}

SessionVirtualTime::WallTime SessionVirtualTime::wall_now() const {
  return WallTime{} + std::chrono::duration_cast<WallTime::duration>(
                          std::chrono::milliseconds(wall_start_ms_) + elapsed());
}

asio::awaitable<void> SessionVirtualTime::sleep_until(Instant when) {
  auto sleeper = std::make_shared<Sleeper>(co_await asio::this_coro::executor);
  // The id breaks ties: sleepers due at the same instant keep separate entries and are woken in
  // the order they went to sleep.
  const Key key{when, next_id_++};
  queue_->emplace(key, sleeper);
  // A cancelled sleeper leaves the queue with its frame.
  struct Leave {
    std::weak_ptr<Queue> queue;
    Key key;
    ~Leave() {
      // After a normal wake the key is already gone and the erase does nothing.
      if (auto q = queue.lock()) q->erase(key);
    }
  } leave{queue_, key};
  (void)co_await sleeper->timer.async_wait(asio::as_tuple(asio::use_awaitable));
  if (!sleeper->woken) throw boost::system::system_error(asio::error::operation_aborted);
}

bool SessionVirtualTime::wake_due() {
  bool woke = false;
  auto& q = *queue_;
  while (!q.empty() && q.begin()->first.first <= now_) {
    auto sleeper = std::move(q.begin()->second);
    q.erase(q.begin());
    // Set before the cancel, whose completion is only queued here and runs in settle's next poll.
    sleeper->woken = true;
    sleeper->timer.cancel();
    woke = true;
  }
  return woke;
}

void SessionVirtualTime::settle() {
  for (;;) {
    // A poll that runs out of work leaves the context stopped, and without the restart later polls
    // would run nothing.
    io_.restart();
    const std::size_t ran = io_.poll();
    const bool woke = wake_due();
    if (ran == 0 && !woke) return;
  }
}

void SessionVirtualTime::run_until(Instant t) {
  for (;;) {
    settle();
    // With sleepers at +5 s and +9 s and t at +7 s, time stops at +5 s, runs the first, then ends
    // at +7 s with the second still queued.
    if (queue_->empty() || queue_->begin()->first.first > t) break;
    now_ = std::max(now_, queue_->begin()->first.first);
  }
  now_ = std::max(now_, t);
  settle();
}

void SessionVirtualTime::advance(Duration d) { run_until(now_ + d); }

bool SessionVirtualTime::run_until(const std::function<bool()>& done, Duration limit) {
  const Instant end = now_ + limit;
  for (;;) {
    settle();
    if (done()) return true;
    // A false return leaves now_ at the last wake reached, not at the limit.
    if (queue_->empty() || queue_->begin()->first.first > end) return false;
    now_ = std::max(now_, queue_->begin()->first.first);
  }
}

}  // namespace kit
