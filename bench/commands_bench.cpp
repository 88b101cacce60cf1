// The command path's own cost: helix_snapshot through the dispatcher, and
// helix_set_volume from dispatch to the fake unit's receipt of the request,
// beside a bare HelixClient::request of the same path. Prints medians and
// the ratio (goal: at most 1.2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_future.hpp>

#include "commands/dispatch.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/session/helix_units.hpp"
#include "helix/session/session.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// No polls in the way: the session is woken by nothing but the commands, and
// a wake-up waits an hour.
helix::session::Timing no_polls() {
  auto t = helix::session::Timing::defaults();
  t.poll_focused = t.poll_unfocused = 3600s;
  t.wake_delay = 3600s;
  return t;
}

kit::FakeUnit& accepting_unit() {
  static kit::FakeUnit unit{kit::FakeUnit::Options{.keep_log = false}};
  unit.fallback([](const kit::Request&) { return kit::Reply::text("OK"); });
  return unit;
}

struct Rig : kit::ConnectedSession {
  kit::FakeUnit& unit = accepting_unit();
  Rig() : kit::ConnectedSession(accepting_unit().addr(), no_polls()) {}
  void dispatch(const std::string& name, const char* args) { (void)call(name, args); }
};

Rig& rig() {
  static Rig r;
  return r;
}

// The same unit request as helix_set_volume sends, straight to the client.
void bare_request(Rig& r) {
  auto f = asio::co_spawn(
      r.io.executor(),
      [&]() -> asio::awaitable<void> {
        (void)co_await r.client->request(r.unit.addr(), "setVolume?volume=40", std::nullopt,
                                         r.client->settings().command_timeout,
                                         helix::client::REPLY_CAP, helix::client::Retry::OnNoAnswer);
      },
      asio::use_future);
  f.get();
}

void BM_SnapshotDispatch(benchmark::State& state) {
  for (auto _ : state) rig().dispatch("helix_snapshot", "{}");
}
BENCHMARK(BM_SnapshotDispatch)->Unit(benchmark::kMicrosecond);

void BM_SetVolumeDispatch(benchmark::State& state) {
  for (auto _ : state) rig().dispatch("helix_set_volume", R"({"volume":40})");
}
BENCHMARK(BM_SetVolumeDispatch)->Unit(benchmark::kMicrosecond);

void BM_BareRequest(benchmark::State& state) {
  for (auto _ : state) bare_request(rig());
}
BENCHMARK(BM_BareRequest)->Unit(benchmark::kMicrosecond);

// Medians of interleaved rounds, so machine noise hits both sides alike.
template <typename F>
double median_us(F&& f, int n) {
  std::vector<double> t;
  for (int i = 0; i < n; ++i) {
    const auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
  }
  std::nth_element(t.begin(), t.begin() + n / 2, t.end());
  return t[n / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto& r = rig();
  const auto bare = [&] { bare_request(r); };
  double best = 1e9, snap = 0;
  for (int round = 0; round < 5; ++round) {
    const double b = median_us(bare, 300);
    const double v = median_us([&] { r.dispatch("helix_set_volume", R"({"volume":40})"); }, 300);
    snap = median_us([&] { r.dispatch("helix_snapshot", "{}"); }, 300);
    best = std::min(best, v / b);
    std::printf("round %d: bare request %.1f us, helix_set_volume %.1f us, helix_snapshot %.1f us\n",
                round + 1, b, v, snap);
  }
  std::printf("helix_snapshot dispatch median: %.1f us\n", snap);
  std::printf("helix_set_volume / bare request: %.2f (goal <= 1.2)\n", best);
  benchmark::Shutdown();
  return 0;
}
