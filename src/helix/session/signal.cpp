#include "helix/session/signal.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>


namespace helix::session {

namespace asio = boost::asio;

// Asio 1.81's channels mishandle a receive that is cancelled while it waits,
// so the bell is a timer that never expires, cancelled by each ring.
Bell::State::State(const asio::any_io_executor& ex)
    : executor(ex), timer(ex, asio::steady_timer::time_point::max()) {}

Bell::Bell(const asio::any_io_executor& executor) : state_(std::make_shared<State>(executor)) {}

void Bell::ring() {
  asio::post(state_->executor, [weak = std::weak_ptr<State>(state_)] {
    if (auto state = weak.lock()) state->timer.cancel();
  });
}

asio::awaitable<bool> Bell::wait() {
  auto state = state_;
  (void)co_await state->timer.async_wait(asio::as_tuple(asio::use_awaitable));
  // The timer never expires, so the wait ended by a ring or by cancelling
  // this task; only the task's own state tells which. An abandoned wait ends
  // without a throw: the loser of every race would otherwise pay for an
  // unwinding, the run loop's start among them.
  const asio::cancellation_state task = co_await asio::this_coro::cancellation_state;
  const bool rung = task.cancelled() == asio::cancellation_type::none;
  co_return rung;
}

void Notifier::notify() {
  pending_.store(true);
  bell_.ring();
}

asio::awaitable<void> Notifier::ready() {
  // The flag is set before the ring is carried out on this executor, so a
  // wake-up after the check still rings this wait.
  while (!pending_.load()) {
    const bool rung = co_await bell_.wait();
    if (!rung) co_return;
  }
}

void ControlQueue::send(Control message) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(std::move(message));
  }
  bell_.ring();
}

void ControlQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  bell_.ring();
}

bool ControlQueue::ready_now() const {
  std::lock_guard lock(mutex_);
  return closed_ || !queue_.empty();
}

asio::awaitable<void> ControlQueue::ready() {
  while (!ready_now()) {
    const bool rung = co_await bell_.wait();
    if (!rung) co_return;
  }
}

std::optional<Control> ControlQueue::take() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  Control c = std::move(queue_.front());
  queue_.pop_front();
  return c;
}

std::size_t ControlQueue::size() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace helix::session
