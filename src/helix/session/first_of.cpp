#include "helix/session/first_of.hpp"

#include <algorithm>
#include <exception>
#include <numeric>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace helix::session {

namespace asio = boost::asio;

asio::awaitable<std::size_t> first_of(std::vector<asio::awaitable<void>> waits,
                                      WaitOrder& random) {
  // Start from inside the executor even when the caller was resumed outside
  // it. There every wait runs inline up to its first suspension, so none can
  // finish, and cancel the others, before all have started; and a ring of
  // the inboxes is carried out where their waits check and wait. Started
  // from outside, each start is queued, and a wait cancelled before its
  // start runs makes Asio's spawn throw out of the executor's handler.
  co_await asio::dispatch(asio::use_awaitable);
  if (waits.size() == 1) {
    co_await std::move(waits.front());
    co_return 0;
  }
  const auto executor = co_await asio::this_coro::executor;
  std::vector<std::size_t> order(waits.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), random);

  using Op = decltype(asio::co_spawn(executor, std::move(waits.front()), asio::deferred));
  std::vector<Op> ops;
  ops.reserve(waits.size());
  for (std::size_t i : order) ops.push_back(asio::co_spawn(executor, std::move(waits[i]), asio::deferred));

  auto [finished, errors] = co_await asio::experimental::make_parallel_group(std::move(ops))
                                .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  // The losers' errors are their cancellations; the winner's is real.
  if (errors[finished.front()]) std::rethrow_exception(errors[finished.front()]);
  co_return order[finished.front()];
}

}  // namespace helix::session
