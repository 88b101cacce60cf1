#include "helix/client/gate.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace helix::client {

namespace asio = boost::asio;

namespace {
using Wakeup = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
}  // namespace

struct Gate::State {
  struct Waiter {
    explicit Waiter(const asio::any_io_executor& ex) : wakeup(ex, 1) {}
    Wakeup wakeup;
    bool granted = false;  // under State::mutex
  };

  mutable std::mutex mutex;
  bool held = false;
  std::deque<std::shared_ptr<Waiter>> queue;

  // Hands the permit to the first waiter, or frees it. The concurrent channel
  // makes the wake-up safe from any thread; the grant itself is decided here,
  // under the mutex, so a waiter cancelled at the same moment can tell.
  void release() {
    std::shared_ptr<Waiter> next;
    {
      std::lock_guard lock(mutex);
      if (queue.empty()) {
        held = false;
        return;
      }
      next = std::move(queue.front());
      queue.pop_front();
      next->granted = true;
    }
    next->wakeup.try_send(boost::system::error_code{});
  }
};

Gate::Permit::Permit(Permit&& other) noexcept : state_(std::move(other.state_)) {}

Gate::Permit& Gate::Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    if (state_) state_->release();
    state_ = std::move(other.state_);
  }
  return *this;
}

Gate::Permit::~Permit() {
  if (state_) state_->release();
}

Gate::Gate() : state_(std::make_shared<State>()) {}

std::optional<Gate::Permit> Gate::try_acquire() {
  std::lock_guard lock(state_->mutex);
  if (state_->held) return std::nullopt;
  state_->held = true;
  return Permit(state_);
}

asio::awaitable<std::optional<Gate::Permit>> Gate::acquire() {
  if (auto permit = try_acquire()) co_return std::move(permit);

  auto waiter = std::make_shared<State::Waiter>(co_await asio::this_coro::executor);
  bool free_now = false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->held) {
      state_->held = true;  // freed while the waiter was being made
      free_now = true;
    } else {
      state_->queue.push_back(waiter);
    }
  }
  if (free_now) co_return Permit(state_);

  try {
    co_await waiter->wakeup.async_receive(asio::as_tuple(asio::use_awaitable));
  } catch (...) {
    // A coroutine cancelled before it got here throws at the wait instead of
    // waiting; it must still leave the queue below.
  }

  bool granted;
  {
    std::lock_guard lock(state_->mutex);
    granted = waiter->granted;
    // Cancelled while queued: leave the line without touching the permit.
    if (!granted) std::erase(state_->queue, waiter);
  }
  if (!granted) co_return std::nullopt;
  // If the wake-up was a cancellation racing the grant, the permit is ours all
  // the same; the caller notices the cancellation at its next wait.
  co_return Permit(state_);
}

bool Gate::held() const {
  std::lock_guard lock(state_->mutex);
  return state_->held;
}

std::size_t Gate::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size();
}

}  // namespace helix::client
