/*
 * Runs numbered jobs with a bounded number under way, and lets a cancelled task stop itself. A
 * fixed set of workers draws indexes from one shared counter, and a parallel group waits for them
 * all and passes cancellation on.
 */
#include "helix/discovery/bounded.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace helix::discovery {

namespace asio = boost::asio;

namespace {

// Held by each worker through a shared_ptr. The job must stay here while its coroutines run, as a
// lambda coroutine reads its captures from the stored closure.
struct Shared {
  Job job;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
};

// One place: takes the next index until none is left.
asio::awaitable<void> worker(std::shared_ptr<Shared> shared) {
  for (;;) {
    // The atomic step gives each index to one worker only, even on several threads; the counter
    // may run past count.
    const std::size_t i = shared->next.fetch_add(1);
    if (i >= shared->count) co_return;
    co_await shared->job(i);
  }
}

}  // namespace

asio::awaitable<void> run_bounded(std::size_t count, std::size_t limit, Job job) {
  if (count == 0) co_return;
  const auto executor = co_await asio::this_coro::executor;
  auto shared = std::make_shared<Shared>();
  shared->job = std::move(job);
  shared->count = count;

  using Op = decltype(asio::co_spawn(executor, worker(shared), asio::deferred));
  std::vector<Op> places;
  // Count 5 with limit 2 makes 2 places, count 1 with limit 8 makes 1, and limit 0 is treated as
  // 1.
  const std::size_t n = std::min(count, std::max<std::size_t>(limit, 1));
  places.reserve(n);
  for (std::size_t i = 0; i < n; ++i) places.push_back(asio::co_spawn(executor, worker(shared), asio::deferred));

  // The group forwards our cancellation to every place and, either way, only
  // completes once all of them have ended.
  auto [order, errors] = co_await asio::experimental::make_parallel_group(std::move(places))
                             .async_wait(asio::experimental::wait_for_one_error(), asio::use_awaitable);
  // Goes by order of completion, so the failure that set off the cancelling comes out, not the
  // aborts that followed it.
  for (const std::size_t i : order) {
    if (errors[i]) std::rethrow_exception(errors[i]);
  }
}

asio::awaitable<void> stop_if_abandoned() {
  const auto state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none)
    throw boost::system::system_error(asio::error::operation_aborted);
}

}  // namespace helix::discovery
