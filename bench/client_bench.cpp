// Loopback round trip of an ordinary unit request (gate, retry policy, pool,
// caps) against the fake unit, beside a bare Beast request loop on one kept
// connection to the same server. The two take turns in short rounds on one
// thread, each on a kept connection of its own, and the ratio printed is the
// median of the rounds' ratios: a busy machine then slows both sides of each
// ratio alike, and the rounds it upsets fall out of the median.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "helix/client/helix_client.hpp"
#include "kit/fake_unit.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Or the program's arguments, for a profiler's run: ROUNDS [client|bare].
int ROUNDS = 300;
std::string only;
constexpr int PER_ROUND = 40;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Times {
  std::vector<double> client, bare;  // seconds per round trip, by round
  bool failed = false;
  bool reused = true;
};

asio::awaitable<void> rounds(const kit::FakeUnit& unit, Times& out) {
  const auto executor = co_await asio::this_coro::executor;
  helix::client::HelixClient client(executor);
  const auto addr = unit.addr();

  beast::tcp_stream stream(executor);
  co_await stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address(unit.host()), unit.port()),
                                asio::use_awaitable);
  stream.socket().set_option(asio::ip::tcp::no_delay(true));
  http::request<http::empty_body> request{http::verb::get, "/getStatus", 11};
  request.set(http::field::host, addr.fmt());
  request.set(http::field::user_agent, helix::client::USER_AGENT);
  request.set(http::field::accept, "*/*");
  beast::flat_buffer buffer;

  const auto client_round = [&]() -> asio::awaitable<double> {
    const auto start = Clock::now();
    for (int i = 0; i < PER_ROUND; ++i) {
      auto r = co_await client.request(addr, "getStatus", std::nullopt, 6s, helix::client::REPLY_CAP,
                                       helix::client::Retry::Never);
      if (!r) out.failed = true;
    }
    co_return std::chrono::duration<double>(Clock::now() - start).count() / PER_ROUND;
  };
  const auto bare_round = [&]() -> asio::awaitable<double> {
    const auto start = Clock::now();
    for (int i = 0; i < PER_ROUND; ++i) {
      stream.expires_after(6s);
      co_await http::async_write(stream, request, asio::use_awaitable);
      http::response<http::string_body> response;
      co_await http::async_read(stream, buffer, response, asio::use_awaitable);
    }
    co_return std::chrono::duration<double>(Clock::now() - start).count() / PER_ROUND;
  };

  // A first round of each opens the connections and is not counted.
  co_await client_round();
  co_await bare_round();
  // A profiler's run may ask for one side alone.
  if (only == "client" || only == "bare") {
    for (int round = 0; round < ROUNDS; ++round) {
      double t = 0;
      if (only == "client") t = co_await client_round();
      else t = co_await bare_round();
      out.client.push_back(t);
    }
    co_return;
  }
  for (int round = 0; round < ROUNDS && !out.failed; ++round) {
    // Each goes first in turn, so neither always meets the other's leftovers.
    if (round % 2 == 0) {
      out.client.push_back(co_await client_round());
      out.bare.push_back(co_await bare_round());
    } else {
      out.bare.push_back(co_await bare_round());
      out.client.push_back(co_await client_round());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) ROUNDS = std::max(1, std::atoi(argv[1]));
  if (argc > 2) only = argv[2];
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  asio::io_context io;
  Times times;
  bool done = false;
  asio::co_spawn(io, rounds(unit, times), [&](std::exception_ptr e) {
    if (e) times.failed = true;
    done = true;
  });
  // Kept connections' idle timers still wait at the end, so run() alone
  // would not return.
  while (!done) io.run_one();
  if (times.failed || unit.connections_opened() != 2) {
    std::fprintf(stderr, "client_bench: a request failed or a kept connection was not reused\n");
    return 1;
  }

  if (!only.empty()) return 0;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < times.client.size(); ++i) ratios.push_back(times.client[i] / times.bare[i]);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("loopback round trip: HelixClient::request %.1f us, bare Beast loop %.1f us (medians of %d rounds of %d)\n",
              median(times.client) * 1e6, median(times.bare) * 1e6, ROUNDS, PER_ROUND);
  std::printf("HelixClient::request / bare Beast loop, loopback round trip: %.3f (median of the rounds' ratios, "
              "from %.2f to %.2f) (goal <= 1.1)\n",
              median(ratios), *lo, *hi);
  return 0;
}
