// Loopback round trip of an ordinary unit request (gate, retry policy, pool,
// caps) against the fake unit, beside a bare Beast request loop on one kept
// connection to the same server. Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include "rounds.hpp"
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <map>
#include <string>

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
using namespace std::chrono_literals;

// Runs the coroutine on this thread until it ends; kept connections' idle
// timers may still wait, so run() alone would not return.
void drive(asio::io_context& io, bool& done) {
  while (!done) io.run_one();
}

void BM_HelixClientRequest(benchmark::State& state) {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  asio::io_context io;
  bool done = false;
  {
    helix::client::HelixClient client(io.get_executor());
    const auto addr = unit.addr();
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          for (auto _ : state) {
            auto r = co_await client.request(addr, "getStatus", std::nullopt, 6s,
                                             helix::client::REPLY_CAP, helix::client::Retry::Never);
            if (!r) {
              state.SkipWithError("the request failed");
              break;
            }
            benchmark::DoNotOptimize(r->data());
          }
          done = true;
        },
        asio::detached);
    drive(io, done);
  }
  if (unit.connections_opened() != 1) state.SkipWithError("the kept connection was not reused");
}

void BM_BareBeastLoop(benchmark::State& state) {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  asio::io_context io;
  bool done = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(6s);
        co_await stream.async_connect(
            asio::ip::tcp::endpoint(asio::ip::make_address(unit.host()), unit.port()),
            asio::use_awaitable);
        stream.socket().set_option(asio::ip::tcp::no_delay(true));
        http::request<http::empty_body> request{http::verb::get, "/getStatus", 11};
        request.set(http::field::host, unit.addr().fmt());
        request.set(http::field::user_agent, helix::client::USER_AGENT);
        request.set(http::field::accept, "*/*");
        beast::flat_buffer buffer;
        for (auto _ : state) {
          stream.expires_after(6s);
          co_await http::async_write(stream, request, asio::use_awaitable);
          http::response<http::string_body> response;
          co_await http::async_read(stream, buffer, response, asio::use_awaitable);
          benchmark::DoNotOptimize(response.body().data());
        }
        done = true;
      },
      [&](std::exception_ptr e) {
        if (e) {
          state.SkipWithError("the bare loop failed");
          done = true;
        }
      });
  drive(io, done);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The two kinds take turns, so a busy machine slows both alike.
  bench::register_rounds(5, {"client", BM_HelixClientRequest}, {"bare", BM_BareBeastLoop},
                         [](auto* b) { b->UseRealTime()->MinTime(0.5); });
  bench::Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  recorder.print_ratio("client", "bare",
                       "HelixClient::request / bare Beast loop, loopback round trip",
                       " (goal <= 1.3)");
  benchmark::Shutdown();
  return 0;
}
