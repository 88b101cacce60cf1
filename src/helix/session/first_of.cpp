#include "helix/session/first_of.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/container/small_vector.hpp>

namespace helix::session {

namespace asio = boost::asio;

namespace {

using Handler =
    asio::async_result<asio::use_awaitable_t<>, void(std::exception_ptr, std::size_t)>::handler_type;

// One race, kept alive by its tasks' completions and its inboxes' watches
// while it is under way, and touched on its executor only. The waiting
// coroutine holds no reference: when the context shuts down with the race
// still on, dropping those ends the race, its handler and so that coroutine.
//
// A race decided by a watched inbox or by a task's end ends where that
// happens: the other watches are dropped there and then, and when no other
// task is under way the caller goes on in the same handler. A parallel group
// of spawned waits took a task per wait and a posted cancellation per losing
// inbox, on every start of the run loop.
class Race final : public std::enable_shared_from_this<Race> {
 public:
  Race(asio::any_io_executor executor, std::size_t size)
      : executor_(std::move(executor)), entries_(new Entry[size]), size_(size) {}

  // The entry at `at` (launch order) stands for the caller's wait `index`.
  void start_task(std::size_t at, std::size_t index, asio::awaitable<void> task) {
    Entry& e = entries_[at];
    e.index = index;
    e.running = true;
    ++running_;
    asio::co_spawn(executor_, std::move(task),
                   asio::bind_cancellation_slot(
                       e.signal.slot(), [self = shared_from_this(), at](std::exception_ptr failure) {
                         self->task_ended(at, std::move(failure));
                       }));
  }
  void add_inbox(std::size_t at, std::size_t index, Inbox& inbox) {
    Entry& e = entries_[at];
    e.index = index;
    e.race = this;
    e.at = at;
    e.inbox = &inbox;
  }
  // Decided before anything waited: `at` was ready when its turn came.
  void won_at_once(std::size_t at) { decide(at, nullptr); }
  bool decided() const { return winner_ != NONE; }
  std::size_t running() const { return running_; }
  std::size_t winner_index() const { return entries_[winner_].index; }

  void watch_inboxes() {
    for (std::size_t at = 0; at < size_; ++at)
      if (entries_[at].inbox) watch(at);
  }

  // The race's end is handed to `handler`; a cancellation of the caller that
  // arrives meanwhile is carried out on the executor.
  void wait(Handler handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.assign([weak = weak_from_this(), ex = executor_](asio::cancellation_type) {
        asio::post(ex, [weak] {
          if (auto race = weak.lock()) race->caller_cancelled();
        });
      });
    }
    // Never done here: a race decided before anything waited with no task
    // under way has returned without waiting.
    handler_.emplace(std::move(handler));
  }

 private:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

  struct Entry final : Bell::Listener {
    std::size_t index = 0;
    Race* race = nullptr;
    std::size_t at = 0;
    Inbox* inbox = nullptr;  // none for a task
    std::uint64_t watch = 0;
    bool watching = false;
    bool running = false;  // a task under way
    asio::cancellation_signal signal;

    void rung() override { race->rung(at); }
  };

  void watch(std::size_t at) {
    Entry& e = entries_[at];
    e.watch = e.inbox->bell().listen(e, shared_from_this());
    e.watching = true;
  }

  void rung(std::size_t at) {
    entries_[at].watching = false;
    if (decided()) return;
    // A ring says something may have changed; the inbox says whether it did.
    if (!entries_[at].inbox->ready_now()) {
      watch(at);
      return;
    }
    decide(at, nullptr);
  }

  void task_ended(std::size_t at, std::exception_ptr failure) {
    entries_[at].running = false;
    --running_;
    if (!decided()) {
      decide(at, std::move(failure));
      return;
    }
    finish_if_done();
  }

  void caller_cancelled() {
    if (decided()) return;
    // A watched inbox ends at once when its waiter is cancelled, so the
    // first of them in the order would have ended first.
    for (std::size_t at = 0; at < size_; ++at) {
      if (entries_[at].inbox) {
        decide(at, nullptr);
        return;
      }
    }
    for (std::size_t at = 0; at < size_; ++at)
      if (entries_[at].running) entries_[at].signal.emit(asio::cancellation_type::all);
  }

  void decide(std::size_t at, std::exception_ptr failure) {
    winner_ = at;
    failure_ = std::move(failure);
    // Kept for the call: dropping the last watch may drop the last reference.
    const auto self = shared_from_this();
    for (std::size_t k = 0; k < size_; ++k) {
      Entry& e = entries_[k];
      if (e.watching) {
        e.watching = false;
        e.inbox->bell().forget(e.watch);
      }
      if (e.running) e.signal.emit(asio::cancellation_type::all);
    }
    finish_if_done();
  }

  void finish_if_done() {
    if (!decided() || running_ > 0 || !handler_) return;
    Handler handler = std::move(*handler_);
    handler_.reset();
    handler.get_cancellation_slot().clear();
    std::move(handler)(failure_, entries_[winner_].index);
  }

  asio::any_io_executor executor_;
  std::unique_ptr<Entry[]> entries_;
  std::size_t size_;
  std::size_t running_ = 0;
  std::size_t winner_ = NONE;
  std::exception_ptr failure_;
  std::optional<Handler> handler_;
};

}  // namespace

asio::awaitable<std::size_t> first_of(std::span<Contender> waits, WaitOrder& random) {
  // Start from inside the executor even when the caller was resumed outside
  // it. There every task runs inline up to its first suspension, so none can
  // finish, and cancel the others, before all have started; and a ring of
  // the inboxes is carried out where they are checked and watched.
  co_await asio::dispatch(asio::use_awaitable);
  if (waits.size() == 1 && std::holds_alternative<asio::awaitable<void>>(waits.front())) {
    co_await std::get<asio::awaitable<void>>(std::move(waits.front()));
    co_return 0;
  }
  boost::container::small_vector<std::size_t, 4> order(waits.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), random);

  auto race = std::make_shared<Race>(co_await asio::this_coro::executor, waits.size());
  for (std::size_t at = 0; at < order.size(); ++at) {
    Contender& w = waits[order[at]];
    if (auto* inbox = std::get_if<Inbox*>(&w)) {
      race->add_inbox(at, order[at], **inbox);
      // Spawned tasks never end inline, so an inbox ready now is first.
      if ((*inbox)->ready_now()) {
        race->won_at_once(at);
        break;
      }
    } else {
      race->start_task(at, order[at], std::get<asio::awaitable<void>>(std::move(w)));
    }
  }
  if (race->decided() && race->running() == 0) co_return race->winner_index();
  if (!race->decided()) race->watch_inboxes();
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                          void(std::exception_ptr, std::size_t)>(
      [&race](Handler handler) {
        auto r = std::move(race);
        r->wait(std::move(handler));
      },
      asio::use_awaitable);
}

asio::awaitable<std::size_t> first_of(std::vector<asio::awaitable<void>> waits, WaitOrder& random) {
  std::vector<Contender> all;
  all.reserve(waits.size());
  for (auto& w : waits) all.emplace_back(std::move(w));
  co_return co_await first_of(std::span<Contender>(all), random);
}

}  // namespace helix::session
