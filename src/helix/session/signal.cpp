#include "helix/session/signal.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <list>
#include <optional>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace helix::session {

namespace asio = boost::asio;

namespace {
// The waits are awaited only, so their handlers have this one type.
using Ring = asio::async_result<asio::use_awaitable_t<>, void(bool)>::handler_type;
struct Waiter {
  Waiter(std::uint64_t id, Ring handler, asio::any_io_executor work)
      : id(id), handler(std::move(handler)), work(std::move(work)) {}
  Waiter(std::uint64_t id, Bell::Listener& listener, std::shared_ptr<void> keep,
         asio::any_io_executor work)
      : id(id), listener(&listener), keep(std::move(keep)), work(std::move(work)) {}
  std::uint64_t id;
  // A task's wait, or a listener and what keeps it alive.
  std::optional<Ring> handler;
  Bell::Listener* listener = nullptr;
  std::shared_ptr<void> keep;
  // Keeps the context running while the wait is under way, as a pending
  // operation of its own would.
  asio::any_io_executor work;
};

void complete(Waiter& w, bool rung) {
  // Held until the task or listener has gone on, so the context never looks
  // idle between.
  const asio::any_io_executor work = std::move(w.work);
  if (w.listener) {
    const std::shared_ptr<void> keep = std::move(w.keep);
    w.listener->rung();
    return;
  }
  w.handler->get_cancellation_slot().clear();
  std::move (*w.handler)(rung);
}
}  // namespace

// A wait is a completion handler kept in the bell, not an operation of any
// Asio service: arming and cancelling a timer per wait went through the
// reactor's timer queue and the kernel twice, on every start of the run loop.
// Asio 1.81's channels mishandle a receive that is cancelled while it waits.
struct Bell::State {
  explicit State(const asio::any_io_executor& ex);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The wait `id` out of the list, if it is still under way; the others are
  // left as they are. On `executor` only.
  std::list<Waiter> take(std::uint64_t id);
  // Ends the wait `id`, if it is still under way. On `executor` only.
  void finish(std::uint64_t id, bool rung);

  asio::any_io_executor executor;
  class Service;
  Service& service;
  // Waits under way; touched on `executor` only, and at shutdown. A list:
  // a handler can be moved but not assigned.
  std::list<Waiter> waiters;
  std::uint64_t next_id = 0;
};

// Ends the waits still under way when their context shuts down, as the
// context does with its own pending operations: each holds its task, and the
// task holds the bell.
class Bell::State::Service final : public asio::execution_context::service {
 public:
  static inline asio::execution_context::id id;
  explicit Service(asio::execution_context& context) : asio::execution_context::service(context) {}

  void add(State* s) {
    std::lock_guard lock(mutex_);
    states_.insert(s);
  }
  void remove(State* s) {
    std::lock_guard lock(mutex_);
    states_.erase(s);
  }
  void shutdown() override {
    std::list<Waiter> dropped;
    {
      std::lock_guard lock(mutex_);
      for (State* s : states_) dropped.splice(dropped.end(), s->waiters);
    }
    // Destroyed outside the lock: a task that ends here may drop the last
    // reference to a bell.
    dropped.clear();
  }

 private:
  std::mutex mutex_;
  std::unordered_set<State*> states_;
};

Bell::State::State(const asio::any_io_executor& ex)
    : executor(ex), service(asio::use_service<Service>(asio::query(ex, asio::execution::context))) {
  service.add(this);
}

Bell::State::~State() { service.remove(this); }

std::list<Waiter> Bell::State::take(std::uint64_t id) {
  std::list<Waiter> taken;
  if (const auto it = std::ranges::find(waiters, id, &Waiter::id); it != waiters.end())
    taken.splice(taken.end(), waiters, it);
  return taken;
}

void Bell::State::finish(std::uint64_t id, bool rung) {
  std::list<Waiter> ended = take(id);
  if (!ended.empty()) complete(ended.front(), rung);
}

Bell::Bell(const asio::any_io_executor& executor) : state_(std::make_shared<State>(executor)) {}

std::uint64_t Bell::listen(Listener& listener, std::shared_ptr<void> keep) {
  const std::uint64_t id = state_->next_id++;
  state_->waiters.emplace_back(id, listener, std::move(keep),
                               asio::prefer(state_->executor, asio::execution::outstanding_work.tracked));
  return id;
}

void Bell::forget(std::uint64_t id) {
  // Dropped once out of the list: what it keeps may end the listener's owner.
  state_->take(id);
}

void Bell::ring() {
  asio::post(state_->executor, [weak = std::weak_ptr<State>(state_)] {
    auto state = weak.lock();
    if (!state) return;
    // A woken task may wait again at once; that wait waits for the next ring.
    std::list<Waiter> rung;
    rung.splice(rung.end(), state->waiters);
    for (Waiter& w : rung) complete(w, true);
  });
}

asio::awaitable<bool> Bell::wait() {
  auto state = state_;
  const bool rung = co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
      [&state](Ring handler) {
        const std::uint64_t id = state->next_id++;
        auto slot = asio::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
          slot.assign([weak = std::weak_ptr<State>(state), id](asio::cancellation_type) {
            // Carried out where the waits run; the wait may have been rung
            // meanwhile, and then this finds nothing to end.
            if (auto s = weak.lock()) asio::post(s->executor, [s, id] { s->finish(id, false); });
          });
        }
        state->waiters.emplace_back(
            id, std::move(handler),
            asio::prefer(state->executor, asio::execution::outstanding_work.tracked));
      },
      asio::use_awaitable);
  // A ring and a cancellation may cross; only the task's own state tells
  // whether it was abandoned. An abandoned wait ends without a throw: the
  // loser of every race would otherwise pay for an unwinding, the run loop's
  // start among them.
  const asio::cancellation_state task = co_await asio::this_coro::cancellation_state;
  co_return rung && task.cancelled() == asio::cancellation_type::none;
}

void Notifier::notify() {
  pending_.store(true);
  bell_.ring();
}

asio::awaitable<void> Inbox::ready() {
  while (!ready_now()) {
    const bool rung = co_await bell().wait();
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
