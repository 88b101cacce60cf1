#pragma once
// The run loop's two inboxes: the wake-up notifier and the control channel.
// Both are waited on as "something is ready" and emptied in a separate step,
// so a wait that loses a race against another event takes nothing with it.
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include "helix/session/control.hpp"

namespace helix::session {

// Rings every task waiting on it, from any thread. The waits must run on the
// bell's executor (a strand, or a one-threaded context): the ring is carried
// out there, so a waiter that checks its condition and then waits cannot miss
// a ring that follows a change of that condition. A ring with nobody waiting
// is lost; callers check their own condition before waiting.
class Bell {
 public:
  explicit Bell(const boost::asio::any_io_executor& executor);
  void ring();
  // Completes at the next ring with true; cancelling the waiting task ends
  // it at once with false.
  boost::asio::awaitable<bool> wait();

 private:
  struct State {
    explicit State(const boost::asio::any_io_executor& executor);
    boost::asio::any_io_executor executor;
    // Never expires: a ring cancels its waits.
    boost::asio::steady_timer timer;
  };
  std::shared_ptr<State> state_;
};

// At most one pending wake-up.
class Notifier {
 public:
  explicit Notifier(const boost::asio::any_io_executor& executor) : bell_(executor) {}
  void notify();
  bool pending() const { return pending_.load(); }
  // Completes once a wake-up is pending, or when the waiting task is
  // cancelled; leaves it pending.
  boost::asio::awaitable<void> ready();
  // Clears the pending wake-up; whether there was one.
  bool take() { return pending_.exchange(false); }

 private:
  std::atomic<bool> pending_{false};
  Bell bell_;
};

// An unbounded queue of control messages; sending never blocks.
class ControlQueue {
 public:
  explicit ControlQueue(const boost::asio::any_io_executor& executor) : bell_(executor) {}
  // Dropped without a word once the queue is closed.
  void send(Control message);
  // No sender is left: the receiver sees what was sent, then the end.
  void close();
  // Completes once a message waits or the queue is closed, or when the
  // waiting task is cancelled.
  boost::asio::awaitable<void> ready();
  // The oldest message; none once the queue is closed and empty (or, before
  // that, when nothing waits).
  std::optional<Control> take();
  std::size_t size() const;

 private:
  bool ready_now() const;

  mutable std::mutex mutex_;
  std::deque<Control> queue_;
  bool closed_ = false;
  Bell bell_;
};

}  // namespace helix::session
