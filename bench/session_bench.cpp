// The session against a fake unit on loopback, with the real unit client:
// how long a start with a remembered address takes to show "connected",
// beside one bare identify round trip; and how much CPU the run loop uses
// while connected with the window unfocused. Prints its own ratios.
#include <benchmark/benchmark.h>

#include "rounds.hpp"
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"
#include "kit/session_fakes.hpp"

namespace {

namespace asio = boost::asio;
using helix::session::Phase;
using helix::session::Session;
using helix::session::Snapshot;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A session whose remembered address is `addr`; it never searches the network.
Session::Started make_session(asio::io_context& io, const helix::model::DeviceAddr& addr,
                              std::function<void(const Snapshot&)> listener) {
  auto record = std::make_shared<kit::SessionMemoryStore::Record>();
  record->saved = addr;
  auto parts =
      kit::client_parts(std::make_shared<helix::client::HelixClient>(io.get_executor()), record);
  parts.listener = std::move(listener);
  return Session::create(io.get_executor(), std::move(parts));
}

// A new context sets up its reactor and timer queue on first use; do that
// before the clock starts, as the bare identify's long-lived context has.
void warm_up(asio::io_context& io) {
  asio::ip::tcp::socket socket(io);
  socket.open(asio::ip::tcp::v4());
  asio::steady_timer timer(io, 1ns);
  timer.async_wait([](boost::system::error_code) {});
  io.run();
  io.restart();
}

void BM_FirstConnected(benchmark::State& state) {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  for (auto _ : state) {
    asio::io_context io;
    warm_up(io);
    bool connected = false;
    auto started = make_session(io, unit.addr(), [&](const Snapshot& s) {
      if (s.phase == Phase::connected) connected = true;
    });
    const auto start = Clock::now();
    asio::co_spawn(started.session->executor(), std::move(started.run), asio::detached);
    while (!connected) io.run_one();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void BM_BareIdentify(benchmark::State& state) {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  asio::io_context io;
  helix::client::HelixClient client(io.get_executor());
  const auto addr = unit.addr();
  for (auto _ : state) {
    bool done = false;
    bool ok = false;
    const auto start = Clock::now();
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto r = co_await client.identify(addr, 3s);
          ok = r.has_value();
          done = true;
        },
        asio::detached);
    // The last round may have left the context out of work, which stops it.
    io.restart();
    while (!done) io.run_one();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok) {
      state.SkipWithError("identify failed");
      break;
    }
  }
}

double cpu_seconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Connected with the window unfocused and the default timing (a poll every
// 3 s) for `window`: the run loop's thread's CPU time, and the process's
// (which includes the fake unit answering), both scaled to a minute.
void cpu_while_connected(std::chrono::seconds window) {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::atomic<bool> connected{false};
  auto started = make_session(io, unit.addr(), [&](const Snapshot& s) {
    if (s.phase == Phase::connected) connected = true;
  });
  started.session->set_focused(false);
  asio::co_spawn(started.session->executor(), std::move(started.run), asio::detached);
  std::thread runner([&] { io.run(); });
  clockid_t thread_clock{};
  pthread_getcpuclockid(runner.native_handle(), &thread_clock);
  while (!connected) std::this_thread::sleep_for(1ms);

  const double thread_start = cpu_seconds(thread_clock);
  const double process_start = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
  std::this_thread::sleep_for(window);
  const double thread_used = cpu_seconds(thread_clock) - thread_start;
  const double process_used = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process_start;
  const double scale = 60.0 / static_cast<double>(window.count());

  work.reset();
  io.stop();
  runner.join();
  std::printf("CPU while connected and unfocused: %.2f ms per minute on the run loop's thread, "
              "%.2f ms per minute for the whole process (fake unit included), over %llds\n",
              thread_used * scale * 1e3, process_used * scale * 1e3,
              static_cast<long long>(window.count()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::register_rounds(5, {"connected", BM_FirstConnected}, {"identify", BM_BareIdentify},
                         [](auto* b) { b->UseManualTime()->MinTime(0.3); });
  bench::Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  recorder.print_ratio("connected", "identify",
                       "run-loop start to first \"connected\" / one bare identify round trip");
  cpu_while_connected(9s);
  benchmark::Shutdown();
  return 0;
}
