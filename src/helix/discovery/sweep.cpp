/*
 * Tries a TCP connection to many addresses with bounded concurrency and sorts the outcomes into
 * units, addresses worth another try, and a count of unreachable ones. Each probe first connects
 * through a replaceable connector and goes on to the status request only if that succeeded. The
 * probes share one result, guarded by a mutex, and an atomic counter that feeds the progress
 * calls.
 */
#include "helix/discovery/sweep.hpp"

#include <atomic>
#include <mutex>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "helix/discovery/ask.hpp"
#include "helix/discovery/bounded.hpp"

namespace helix::discovery {

namespace asio = boost::asio;
using asio::ip::tcp;

Reach reach_of(const boost::system::error_code& ec) {
  if (!ec) return Reach::Connected;
  if (ec == asio::error::connection_refused) return Reach::Refused;
  if (ec == asio::error::host_unreachable || ec == asio::error::network_unreachable)
    return Reach::Unreachable;
  return Reach::NoAnswer;
}

asio::awaitable<Reach> connect_probe(tcp::endpoint to, Duration timeout) {
  const auto executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  // The time-out starts here, before the connect is begun, and covers the whole attempt.
  asio::steady_timer timer(executor, timeout);
  using namespace asio::experimental::awaitable_operators;
  auto first = co_await (socket.async_connect(to, asio::as_tuple(asio::use_awaitable)) ||
                         timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  // Index 1 means the timer finished first. The connect has been cancelled by then, and the socket
  // closes as it goes out of scope.
  if (first.index() == 1) co_return Reach::NoAnswer;
  // The probe carries no request: the unit is asked on a connection of its own.
  boost::system::error_code ignored;
  socket.close(ignored);
  const auto [ec] = std::get<0>(first);
  co_return reach_of(ec);
}

namespace {

// The client and the connector are held by reference, so both must outlive the coroutine.
asio::awaitable<Answer> probe(client::HelixClient& client, tcp::endpoint to, Duration timeout,
                              const Connector& connect, AskTiming timing) {
  const Reach reach = co_await connect(to, timeout);
  if (reach == Reach::Connected) {
    // Named first: g++ 12 mishandles a braced temporary handed to a coroutine.
    model::DeviceAddr unit{to.address().to_string(), to.port()};
    co_return co_await ask(client, unit, timing);
  }
  if (reach == Reach::Refused) co_return Answer{Answer::Refused{}};
  if (reach == Reach::Unreachable) co_return Answer{Answer::Unreachable{}};
  co_return Answer{Answer::NoAnswer{}};
}

}  // namespace

asio::awaitable<SweepResult> sweep(client::HelixClient& client, std::vector<tcp::endpoint> addresses,
                                   Duration connect_timeout, Progress progress, Settings settings) {
  SweepResult result;
  result.total = addresses.size();
  if (addresses.empty()) co_return result;
  if (progress) progress(0, result.total);

  // A given connector is moved out of settings, so the probes must use this local and not
  // settings.connect.
  const Connector connect = settings.connect ? std::move(settings.connect) : Connector(connect_probe);
  std::atomic<std::uint64_t> finished{0};
  std::mutex collect;  // the probes may finish on several threads
  // The probes borrow this frame's locals by reference, so run_bounded must not return while one
  // of them still runs.
  co_await run_bounded(addresses.size(), MAX_PROBES, [&](std::size_t i) -> asio::awaitable<void> {
    const tcp::endpoint to = addresses[i];
    Answer answer = co_await probe(client, to, connect_timeout, connect, settings.ask);
    // This stands before the result is stored and counted, so a probe that ends here leaves no
    // trace in either.
    co_await stop_if_abandoned();
    {
      // The lock covers no co_await, since a coroutine may resume on another thread than the one
      // that locked. It is released before progress is called, so a slow callback does not hold up
      // the other probes' results.
      std::lock_guard lock(collect);
      // A refused address matches none of the branches: it adds to the progress count but is
      // neither retried nor counted as unreachable.
      if (Candidate* c = answer.candidate()) {
        result.found.push_back(std::move(*c));
      } else if (answer.is<Answer::NoAnswer>()) {
        result.retry.push_back(to);
      } else if (answer.is<Answer::Unreachable>()) {
        ++result.unreachable;
      }
    }
    // fetch_add returns the old value, so each probe gets its own number from 1 to total. On
    // several threads the call with 5 may come before the call with 4.
    const std::uint64_t done = finished.fetch_add(1) + 1;
    if (progress) progress(done, result.total);
  });
  // Units were added in finishing order; sorting makes the list independent of timing.
  sort_by_host(result.found);
  co_return result;
}

}  // namespace helix::discovery
