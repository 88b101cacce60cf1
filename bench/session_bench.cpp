// The session against a fake unit on loopback, with the real unit client:
// how long a start with a remembered address takes to show "connected",
// beside one bare identify round trip; and how much CPU the run loop uses
// while connected with the window unfocused. Prints its own ratio.
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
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

// One start with a remembered address, from spawning the run loop to the
// first "connected" snapshot, in seconds. The clock stops as the snapshot
// reaches the listener, as the bare identify's stops as its reply reaches
// the caller: what the loop goes on to do in the same handler (arming its
// first poll) comes after "connected" and is not part of the start.
double first_connected(const kit::FakeUnit& unit) {
  asio::io_context io;
  warm_up(io);
  std::optional<Clock::time_point> connected;
  auto started = make_session(io, unit.addr(), [&](const Snapshot& s) {
    if (s.phase == Phase::connected && !connected) connected = Clock::now();
  });
  const auto start = Clock::now();
  asio::co_spawn(started.session->executor(), std::move(started.run), asio::detached);
  while (!connected) io.run_one();
  return std::chrono::duration<double>(*connected - start).count();
}

// One bare identify round trip on a client that lives across calls, in
// seconds; negative when it failed.
double bare_identify(asio::io_context& io, helix::client::HelixClient& client,
                     const helix::model::DeviceAddr& addr) {
  std::optional<Clock::time_point> done;
  bool ok = false;
  const auto start = Clock::now();
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto r = co_await client.identify(addr, 3s);
        ok = r.has_value();
        done = Clock::now();
      },
      asio::detached);
  // The last call may have left the context out of work, which stops it.
  io.restart();
  while (!done) io.run_one();
  const double took = std::chrono::duration<double>(*done - start).count();
  return ok ? took : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The two take turns in short rounds, and the ratio printed is the median of
// the rounds' ratios, so a busy machine slows both sides of each alike.
// ROUNDS and ONLY ("connected" or "identify") may come from the program's
// arguments, for a profiler's run.
int ROUNDS = 200;
constexpr int PER_ROUND = 10;
std::string only;

bool start_beside_identify() {
  kit::FakeUnit unit(kit::FakeUnit::Options{.keep_log = false});
  asio::io_context io;
  helix::client::HelixClient client(io.get_executor());
  const auto addr = unit.addr();
  std::vector<double> connected, identify, ratios;
  const auto connected_round = [&] {
    double sum = 0;
    for (int i = 0; i < PER_ROUND; ++i) sum += first_connected(unit);
    return sum / PER_ROUND;
  };
  const auto identify_round = [&] {
    double sum = 0;
    for (int i = 0; i < PER_ROUND; ++i) {
      const double took = bare_identify(io, client, addr);
      if (took < 0) return -1.0;
      sum += took;
    }
    return sum / PER_ROUND;
  };
  // A first round of each is not counted.
  connected_round();
  identify_round();
  for (int round = 0; round < ROUNDS; ++round) {
    double c = 0, b = 0;
    if (only == "connected") {
      c = connected_round();
      continue;
    }
    if (only == "identify") {
      b = identify_round();
      continue;
    }
    if (round % 2 == 0) {
      c = connected_round();
      b = identify_round();
    } else {
      b = identify_round();
      c = connected_round();
    }
    if (b <= 0) {
      std::fprintf(stderr, "session_bench: identify failed\n");
      return false;
    }
    connected.push_back(c);
    identify.push_back(b);
    ratios.push_back(c / b);
  }
  if (!only.empty()) return true;
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("start with a remembered address to first \"connected\" %.1f us, bare identify %.1f us "
              "(medians of %d rounds of %d)\n",
              median(connected) * 1e6, median(identify) * 1e6, ROUNDS, PER_ROUND);
  std::printf("run-loop start to first \"connected\" / one bare identify round trip: %.3f (median of the "
              "rounds' ratios, from %.2f to %.2f) (goal <= 1.3)\n",
              median(ratios), *lo, *hi);
  return true;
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
  if (argc > 1) ROUNDS = std::max(1, std::atoi(argv[1]));
  if (argc > 2) only = argv[2];
  if (!start_beside_identify()) return 1;
  if (only.empty()) cpu_while_connected(9s);
  return 0;
}
