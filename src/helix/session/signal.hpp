#pragma once
// The run loop's two inboxes: the wake-up notifier and the control channel.
// Both are waited on as "something is ready" and emptied in a separate step,
// so a wait that loses a race against another event takes nothing with it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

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

  // Told of one ring, without a task of its own.
  class Listener {
   public:
    virtual void rung() = 0;

   protected:
    ~Listener() = default;
  };
  // Arms `listener` for the next ring, which calls it once on the executor;
  // `keep` is held until then, or dropped unrung when the context shuts down.
  // On the executor only; returns what `forget` takes.
  std::uint64_t listen(Listener& listener, std::shared_ptr<void> keep);
  // Disarms a listener at once, if it is still armed. On the executor only:
  // a ring already on its way then finds nothing to call.
  void forget(std::uint64_t id);

  // Public for the context's service that ends waits left at shutdown.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Something a race can wait on without a task of its own: it is ready now,
// or it becomes so when its bell rings.
class Inbox {
 public:
  virtual bool ready_now() const = 0;
  virtual Bell& bell() = 0;
  // Completes once it is ready, or when the waiting task is cancelled; takes
  // nothing. Whatever makes it ready must do so before ringing its bell on
  // the bell's executor, so a change after the check still rings this wait.
  boost::asio::awaitable<void> ready();

 protected:
  ~Inbox() = default;
};

// At most one pending wake-up; ready() completes once one is pending, and
// leaves it pending.
class Notifier final : public Inbox {
 public:
  explicit Notifier(const boost::asio::any_io_executor& executor) : bell_(executor) {}
  void notify();
  bool pending() const { return pending_.load(); }
  // Clears the pending wake-up; whether there was one.
  bool take() { return pending_.exchange(false); }

  bool ready_now() const override { return pending(); }
  Bell& bell() override { return bell_; }

 private:
  std::atomic<bool> pending_{false};
  Bell bell_;
};

// An unbounded queue of control messages; sending never blocks. ready()
// completes once a message waits or the queue is closed.
class ControlQueue final : public Inbox {
 public:
  explicit ControlQueue(const boost::asio::any_io_executor& executor) : bell_(executor) {}
  // Dropped without a word once the queue is closed.
  void send(Control message);
  // No sender is left: the receiver sees what was sent, then the end.
  void close();
  // The oldest message; none once the queue is closed and empty (or, before
  // that, when nothing waits).
  std::optional<Control> take();
  std::size_t size() const;

  bool ready_now() const override;
  Bell& bell() override { return bell_; }

 private:
  mutable std::mutex mutex_;
  std::deque<Control> queue_;
  bool closed_ = false;
  Bell bell_;
};

}  // namespace helix::session
