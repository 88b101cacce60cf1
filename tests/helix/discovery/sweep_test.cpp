// ctest-label: discovery
// The connection sweep, on loopback: real probe connections to fake units,
// refusing and hanging ports, and a scripted connector where the outcome the
// kernel would give cannot be made on loopback (unreachable) or where the
// probes must be counted.
#include "helix/discovery/sweep.hpp"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/discovery/bounded.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::make_address_v4;
using asio::ip::tcp;
using helix::client::HelixClient;
using helix::discovery::Connector;
using helix::discovery::Duration;
using helix::discovery::Reach;
using helix::discovery::Settings;
using helix::discovery::SweepResult;
using helix::discovery::sweep;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

tcp::endpoint loopback(std::uint16_t port, const char* host = "127.0.0.1") {
  return {make_address_v4(host), port};
}

// 127.0.1.1, 127.0.1.2, ... port 80: literals for the scripted connector,
// which never opens a socket.
std::vector<tcp::endpoint> literal_endpoints(std::size_t n) {
  std::vector<tcp::endpoint> out;
  for (std::size_t i = 0; i < n; ++i)
    out.emplace_back(asio::ip::address_v4(0x7F010000u + 1 + static_cast<std::uint32_t>(i)), 80);
  return out;
}

// Stands in for the probe connection: each address gets its outcome after a
// delay; every call is recorded, and the number under way at once is kept.
class Scripted {
 public:
  struct Step {
    Reach reach = Reach::Refused;
    std::chrono::milliseconds delay{0};
  };
  using Script = std::function<Step(const tcp::endpoint&, Duration)>;

  explicit Scripted(Script script) : script_(std::move(script)) {}

  // The connector keeps a pointer to this object, which must therefore outlive the sweep and stay
  // where it is. The tests hold it in a local and block until the sweep is done.
  Connector connector() {
    return [this](tcp::endpoint to, Duration timeout) { return connect(to, timeout); };
  }
  std::vector<std::pair<tcp::endpoint, Duration>> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int most_at_once() const { return most_.load(); }

 private:
  // Takes its arguments by value so that they live in the coroutine frame: the connector's own
  // parameters are gone once its lambda has returned the awaitable.
  asio::awaitable<Reach> connect(tcp::endpoint to, Duration timeout) {
    {
      // The lock ends with this block, before the first co_await. A std::mutex must be unlocked by
      // the thread that locked it, and a coroutine may resume on another.
      std::lock_guard lock(mutex_);
      calls_.emplace_back(to, timeout);
    }
    const int now = ++under_way_;
    int seen = most_.load();
    // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends once
    // this value is stored or another probe has stored one at least as high.
    while (now > seen && !most_.compare_exchange_weak(seen, now)) {}
    const Step step = script_(to, timeout);
    // Even a zero delay goes through the executor and does not complete inside the call, so probes
    // can overlap.
    asio::steady_timer timer(co_await asio::this_coro::executor, step.delay);
    co_await timer.async_wait(asio::use_awaitable);
    --under_way_;
    co_return step.reach;
  }

  Script script_;
  mutable std::mutex mutex_;
  std::vector<std::pair<tcp::endpoint, Duration>> calls_;
  std::atomic<int> under_way_{0};
  std::atomic<int> most_{0};
};

// The callback points at this object, which therefore has to outlive the sweep. Tests read `calls`
// without the lock, but only after io.run has returned.
struct Notes {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  helix::discovery::Progress progress() {
    return [this](std::uint64_t done, std::uint64_t total) {
      std::lock_guard lock(mutex);
      calls.emplace_back(done, total);
    };
  }
};

// A sweep reports once before its first result and then once per address, so n addresses give n +
// 1 notes: a total of 2 gives (0, 2), (1, 2), (2, 2).
std::vector<std::pair<std::uint64_t, std::uint64_t>> counting(std::uint64_t total) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (std::uint64_t i = 0; i <= total; ++i) out.emplace_back(i, total);
  return out;
}

// Sets only how a unit is asked; `connect` keeps its default, so sweeps with these settings open
// real connections.
Settings asking(Duration timeout) {
  Settings s;
  s.ask = {.timeout = timeout, .pause = 50ms};
  return s;
}

// The process's open sockets. Other descriptors come and go on their own
// (a thread that has just started may be reading /proc/self/maps for its
// stack), so counting every descriptor would catch them now and then.
std::size_t open_sockets() {
  std::size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(d)) {
      const std::string path = std::string("/proc/self/fd/") + entry->d_name;
      char target[64];
      const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
      if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)).starts_with("socket:")) ++n;
    }
    ::closedir(d);
  }
  return n;
}

Settings scripted_by(Scripted& scripted) {
  Settings s;
  s.connect = scripted.connector();
  return s;
}

// The mapping decides about second chances: sweep puts NoAnswer addresses on its retry list, but
// not Refused or Unreachable ones.
TEST(ReachOf, MapsConnectErrors) {
  namespace err = asio::error;
  const std::pair<boost::system::error_code, Reach> cases[] = {
      {{}, Reach::Connected},
      {err::connection_refused, Reach::Refused},
      {err::host_unreachable, Reach::Unreachable},
      {err::network_unreachable, Reach::Unreachable},
      {err::connection_reset, Reach::NoAnswer},
      {err::timed_out, Reach::NoAnswer},
      {err::access_denied, Reach::NoAnswer},  // a "prohibit" route
      {err::operation_aborted, Reach::NoAnswer},
  };
  for (const auto& [ec, reach] : cases) EXPECT_EQ(helix::discovery::reach_of(ec), reach) << ec.message();
}

TEST(Sweep, RealProbesOnLoopback) {
  kit::FakeUnit helix;
  kit::FakeUnit b_series;
  b_series.be_b_series();
  kit::FakeUnit web;
  web.be_web_server();
  kit::RefusingPort refusing;
  kit::HangingListener hanging;

  kit::IoThread io;
  HelixClient client(io.executor());
  Notes notes;
  const std::vector<tcp::endpoint> list = {loopback(hanging.port()), loopback(helix.port()),
                                           loopback(web.port()), loopback(refusing.port()),
                                           loopback(b_series.port())};
  const SweepResult r = io.run(sweep(client, list, 200ms, notes.progress(),
                                     asking(1s)));
  ASSERT_EQ(r.found.size(), 2u);
  std::vector<std::uint16_t> ports = {r.found[0].device.port, r.found[1].device.port};
  // The order of `found` is not part of what is checked here, so both lists are sorted before
  // comparing.
  std::ranges::sort(ports);
  std::vector<std::uint16_t> expected = {helix.port(), b_series.port()};
  std::ranges::sort(expected);
  EXPECT_EQ(ports, expected);
  for (const auto& c : r.found) EXPECT_EQ(c.device.host, "127.0.0.1");
  // Only the time-out gets a second chance; refused and "not a unit" do not.
  EXPECT_EQ(r.retry, std::vector<tcp::endpoint>{loopback(hanging.port())});
  EXPECT_EQ(r.total, 5u);
  EXPECT_EQ(r.unreachable, 0u);
  EXPECT_EQ(notes.calls, counting(5));
  // The web server was asked by HTTP after the probe connection.
  ASSERT_FALSE(web.targets().empty());
  EXPECT_EQ(web.targets().front(), "/getStatus");
}

TEST(Sweep, StaysOnItsStrandOnAMultiThreadedRuntime) {
  // The unit client runs its exchanges on strands of their own; the sweep's
  // notes must still come where the search runs (the session relies on it).
  kit::FakeUnit first, second, third;
  second.be_b_series();
  kit::IoThread io(4);
  HelixClient client(io.executor());
  // The sweep is spawned on this strand, so among the four threads only code running through it
  // finds running_in_this_thread() true. The counters are atomic because a note off the strand
  // could run beside another.
  const auto strand = asio::make_strand(io.executor());
  std::atomic<int> notes{0}, off_strand{0};
  helix::discovery::Progress progress = [&](std::uint64_t, std::uint64_t) {
    ++notes;
    if (!strand.running_in_this_thread()) ++off_strand;
  };
  const std::vector<tcp::endpoint> list = {loopback(first.port()), loopback(second.port()),
                                           loopback(third.port())};
  // get() blocks the test's thread until the sweep has ended, which keeps the locals captured by
  // reference alive.
  const SweepResult r =
      asio::co_spawn(strand, sweep(client, list, 1s, progress, asking(1s)), asio::use_future).get();
  EXPECT_EQ(r.found.size(), 3u);
  EXPECT_EQ(notes.load(), 4);
  EXPECT_EQ(off_strand.load(), 0);
}

TEST(Sweep, OutcomesProgressAndRetryOrder) {
  // Outcome by last byte of the address: NoAnswer ones finish out of list order.
  const std::map<unsigned, Scripted::Step> steps = {
      {1, {Reach::NoAnswer, 30ms}}, {2, {Reach::Unreachable, 0ms}}, {3, {Reach::NoAnswer, 10ms}},
      {4, {Reach::Refused, 0ms}},   {5, {Reach::NoAnswer, 20ms}},   {6, {Reach::Unreachable, 5ms}},
  };
  Scripted scripted([&](const tcp::endpoint& to, Duration) {
    return steps.at(to.address().to_v4().to_uint() & 0xFF);
  });
  kit::IoThread io;
  HelixClient client(io.executor());
  Notes notes;
  const auto list = literal_endpoints(6);
  const SweepResult r =
      io.run(sweep(client, list, 450ms, notes.progress(), scripted_by(scripted)));
  EXPECT_TRUE(r.found.empty());
  // Retry follows the order in which the probes gave up, not the list: 10, 20 and 30 ms belong to
  // the third, fifth and first address. Six probes stay below the limit, so all are under way
  // together.
  EXPECT_EQ(r.retry, (std::vector<tcp::endpoint>{list[2], list[4], list[0]}));
  EXPECT_EQ(r.unreachable, 2u);
  EXPECT_EQ(r.total, 6u);
  EXPECT_EQ(notes.calls, counting(6));
  for (const auto& [to, timeout] : scripted.calls()) EXPECT_EQ(timeout, Duration(450ms));
}

TEST(Sweep, EmptyListCallsNothing) {
  Scripted scripted([](const tcp::endpoint&, Duration) { return Scripted::Step{}; });
  kit::IoThread io;
  HelixClient client(io.executor());
  Notes notes;
  const SweepResult r =
      io.run(sweep(client, {}, 450ms, notes.progress(), scripted_by(scripted)));
  EXPECT_EQ(r.total, 0u);
  EXPECT_TRUE(r.found.empty() && r.retry.empty());
  // With nothing to sweep, even the opening note is left out.
  EXPECT_TRUE(notes.calls.empty());
  EXPECT_TRUE(scripted.calls().empty());
}

TEST(Sweep, AtMost128UnderWayStartedInListOrder) {
  Scripted scripted([](const tcp::endpoint&, Duration) { return Scripted::Step{Reach::Refused, 5ms}; });
  kit::IoThread io;
  HelixClient client(io.executor());
  const auto list = literal_endpoints(300);
  Notes notes;
  const SweepResult r =
      io.run(sweep(client, list, 450ms, notes.progress(), scripted_by(scripted)));
  EXPECT_EQ(r.total, 300u);
  // An exact count shows both that the limit holds and that it is reached; the 5 ms delay keeps
  // the first probes waiting while more are started.
  EXPECT_EQ(scripted.most_at_once(), 128);
  std::vector<tcp::endpoint> started;
  for (const auto& [to, timeout] : scripted.calls()) started.push_back(to);
  // Calls are recorded as each probe starts, so this is the order of starting, whatever the order
  // of finishing.
  EXPECT_EQ(started, list);
  EXPECT_EQ(notes.calls, counting(300));
}

TEST(Sweep, AbandonedSweepEndsAtOnceAndClosesItsSockets) {
  // Every connect to this port hangs: 254 silent addresses, as far as the
  // sweep can tell.
  kit::HangingListener hanging;
  const std::vector<tcp::endpoint> silent(254, loopback(hanging.port()));
  kit::IoThread io;
  HelixClient client(io.executor());
  const std::size_t before = open_sockets();
  std::size_t while_sweeping = 0;
  Clock::time_point abandoned;
  std::atomic<bool> given_up{false};
  std::atomic<int> late_notes{0};
  bool finished = true;
  helix::discovery::Progress progress = [&](std::uint64_t, std::uint64_t) {
    if (given_up) ++late_notes;
  };

  io.run([&]() -> asio::awaitable<void> {
    using namespace asio::experimental::awaitable_operators;
    auto give_up = [&]() -> asio::awaitable<void> {
      asio::steady_timer timer(co_await asio::this_coro::executor, 300ms);
      co_await timer.async_wait(asio::use_awaitable);
      while_sweeping = open_sockets();
      abandoned = Clock::now();
      given_up = true;
    };
    auto first = co_await (sweep(client, silent, 10s, progress) || give_up());
    finished = first.index() == 0;
  }());
  const auto took = Clock::now() - abandoned;

  EXPECT_FALSE(finished);
  EXPECT_GE(while_sweeping, before + 128);  // the probes really were waiting
  // The probes would otherwise wait out their 10 s connect time-out; half of
  // it holds on any machine, however loaded.
  EXPECT_LT(took, 5s);
  EXPECT_EQ(open_sockets(), before);
  EXPECT_EQ(late_notes.load(), 0);  // nothing reported once abandoned
}

TEST(RunBounded, AFailingJobStopsTheOthersAndComesOut) {
  kit::IoThread io;
  std::atomic<int> started{0}, ended{0};
  auto run = [&]() -> asio::awaitable<void> {
    co_await helix::discovery::run_bounded(10, 4, [&](std::size_t i) -> asio::awaitable<void> {
      ++started;
      // Job 1 fails long before the others, which would sleep for 10 s; ending within 2 s shows
      // that they were cancelled and not waited out.
      asio::steady_timer timer(co_await asio::this_coro::executor, i == 1 ? 5ms : 10s);
      co_await timer.async_wait(asio::use_awaitable);
      if (i == 1) throw std::runtime_error("job 1 failed");
      ++ended;
    });
  };
  const auto start = Clock::now();
  EXPECT_THROW(io.run(run()), std::runtime_error);
  EXPECT_LT(Clock::now() - start, 2s);
  // The four places were filled; after the failure no new job started.
  EXPECT_EQ(started.load(), 4);
  // A cancelled wait throws at its co_await, so none of the other jobs reaches the increment.
  EXPECT_EQ(ended.load(), 0);
}

}  // namespace
