// ctest-label: session
// The run loop stays on its strand when unit calls finish on one of their
// own, which its unit access is free to do, and a phase that fails does not
// end the loop.
#include "helix/session/first_of.hpp"
#include "helix/session/session.hpp"
#include "helix/session/signal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;
using helix::model::DeviceAddr;
using helix::session::Control;
using helix::session::ControlQueue;
using helix::session::Found;
using helix::session::Notifier;
using helix::session::Phase;
using helix::session::Session;
using helix::session::Snapshot;
using helix::session::StatusResult;
using kit::session_addr;
using kit::session_status;
using namespace std::chrono_literals;

using Strand = asio::strand<asio::any_io_executor>;

// Leaves the caller running on `elsewhere` after a short wait.
asio::awaitable<void> finish_on(Strand elsewhere) {
  asio::steady_timer timer(elsewhere, 1ms);
  // The completion is bound to `elsewhere`, so the coroutine resumes there. With plain
  // use_awaitable it would come back on its own executor, and the tests below would never leave
  // the loop's strand.
  co_await timer.async_wait(asio::bind_executor(elsewhere, asio::use_awaitable));
}

TEST(FirstOf, StartedOffItsStrandStartsEveryWaitBeforeAnyWins) {
  kit::IoThread io(2);
  const Strand strand = asio::make_strand(io.executor());
  const Strand elsewhere = asio::make_strand(io.executor());
  const auto clock = helix::session::system_clock();
  // Every seed puts the wait that is ready at once in another place.
  for (std::uint32_t seed = 0; seed < 24; ++seed) {
    Notifier wake(strand);
    ControlQueue inbox(strand);
    // Notified before any wait exists, so wake.ready() can end as soon as it is started, while the
    // other two have nothing to end them.
    wake.notify();
    const auto task = [&]() -> asio::awaitable<std::size_t> {
      // The coroutine is spawned on `strand` but goes on from here on `elsewhere`, so first_of is
      // entered off the strand that the notifier and the inbox were built on.
      co_await finish_on(elsewhere);
      helix::session::WaitOrder random(seed);
      std::vector<asio::awaitable<void>> waits;
      // The order of the pushes fixes the numbers first_of reports: inbox 0, wake 1, sleep 2. The
      // winner must be 1 whatever order the seed gives.
      waits.push_back(inbox.ready());
      waits.push_back(wake.ready());
      waits.push_back(clock->sleep_for(1h));
      co_return co_await helix::session::first_of(std::move(waits), random);
    };
    // `task` is a named closure because the coroutine reaches its captures through it after every
    // suspension. A temporary lambda would be gone by the time finish_on resumes it.
    auto winner = asio::co_spawn(strand, task(), asio::use_future);
    ASSERT_EQ(winner.wait_for(5s), std::future_status::ready) << seed;
    EXPECT_EQ(winner.get(), 1u) << seed;
    // Winning the wait does not use up the notification: ready() only reports it.
    EXPECT_TRUE(wake.pending()) << seed;

    // The losers are gone, not stuck: the inbox is waited on afresh.
    const auto next = [&]() -> asio::awaitable<void> { co_await inbox.ready(); };
    auto message = asio::co_spawn(strand, next(), asio::use_future);
    // The send comes from the test's thread and may run before or after the coroutine reaches its
    // wait; the wait has to end either way.
    inbox.send(Control::rescan());
    ASSERT_EQ(message.wait_for(5s), std::future_status::ready) << seed;
  }
}

// Units whose every call finishes on a strand of their own, after telling
// the test where the call started.
class ElsewhereUnits final : public helix::session::UnitAccess {
 public:
  explicit ElsewhereUnits(const asio::any_io_executor& io) : elsewhere_(asio::make_strand(io)) {}

  std::function<void()> on_start = [] {};
  std::function<void()> during_poll = [] {};

  asio::awaitable<StatusResult> identify(const DeviceAddr&, std::chrono::milliseconds) override {
    // An awaitable's body starts only when it is awaited, so this hook runs wherever the caller
    // awaits, before finish_on moves the coroutine away. That makes it a true reading of the
    // caller's strand.
    on_start();
    co_await finish_on(elsewhere_);
    co_return session_status(1);
  }
  void reset_connections() override {}
  asio::awaitable<StatusResult> poll_status(const DeviceAddr&, std::chrono::milliseconds) override {
    on_start();
    // Called before the poll first suspends, so whatever the hook does happens while the poll is
    // still unfinished.
    during_poll();
    co_await finish_on(elsewhere_);
    co_return session_status(1);
  }
  asio::awaitable<Found> find_units(const helix::discovery::Plan&,
                                    helix::session::Progress) override {
    on_start();
    co_await finish_on(elsewhere_);
    co_return Found{};
  }

 private:
  Strand elsewhere_;
};

TEST(SessionStrand, WakeUpsDuringPollsThatFinishElsewhere) {
  const DeviceAddr unit = session_addr("10.0.0.7");
  const DeviceAddr other = session_addr("10.0.0.12");
  // What the loop's callbacks use lives longer than the runtime they run on.
  std::atomic<int> calls_off_strand{0};
  std::atomic<int> publications_off_strand{0};
  std::atomic<int> polls{0};
  // Points into the session, which outlives every call of the loop's.
  const Strand* loop = nullptr;
  // Declared before the runtime and so destroyed after it. A shared_ptr here would keep the
  // session alive past the executor it runs on.
  std::weak_ptr<Session> weak;
  const auto on_loop = [&] { return loop->running_in_this_thread(); };

  kit::IoThread io(2);
  auto units = std::make_shared<ElsewhereUnits>(io.executor());
  units->on_start = [&] {
    // Counted rather than asserted here, as the hook runs on the runtime's threads; the test's own
    // thread checks the total at the end.
    if (!on_loop()) ++calls_off_strand;
  };
  // A command's wake-up arriving while the poll is under way: the loop's
  // next wait finds it pending and ends at once.
  units->during_poll = [&] {
    ++polls;
    if (auto s = weak.lock()) s->wake();
  };

  Session::Parts parts;
  // With 60 s between timed polls, the 200 polls awaited below within 10 s have to come from
  // wake-ups.
  parts.timing.poll_focused = parts.timing.poll_unfocused = 60s;
  parts.timing.wake_delay = 1ms;
  parts.configured = unit;
  parts.planner = [] { return kit::SessionRig::loopback_plan(); };
  parts.store = std::make_unique<kit::SessionMemoryStore>(
      std::make_shared<kit::SessionMemoryStore::Record>());
  parts.listener = [&](const Snapshot&) {
    if (!on_loop()) ++publications_off_strand;
  };
  parts.units = units;
  auto started = Session::create(io.executor(), std::move(parts));
  const auto session = started.session;
  // target() gives null when the executor holds some other type, and on_loop dereferences the
  // pointer unchecked, so the test stops here in that case.
  ASSERT_NE(session->executor().target<Strand>(), nullptr);
  loop = session->executor().target<Strand>();
  weak = session;
  // Spawned only after `loop` and `weak` are set, because the hooks read both from the runtime's
  // threads as soon as the loop makes its first call.
  asio::co_spawn(session->executor(), std::move(started.run), asio::detached);

  ASSERT_TRUE(kit::eventually([&] { return session->snapshot().phase == Phase::connected; }, 5s));
  // One wake-up is enough to start the chain: each poll wakes the session again through
  // during_poll, which leads to the next poll.
  session->wake();
  ASSERT_TRUE(kit::eventually([&] { return polls >= 200; }, 10s)) << polls;
  // A control message sent while polls keep coming is still seen.
  session->adopt({other, session_status(2)});
  EXPECT_TRUE(kit::eventually([&] { return session->snapshot().device == other; }, 5s));
  // Counted from after the device changed, so the 20 further polls show that the chain of wake-ups
  // outlived the control message.
  const int before = polls;
  EXPECT_TRUE(kit::eventually([&] { return polls > before + 20; }, 5s));

  EXPECT_EQ(calls_off_strand, 0);
  EXPECT_EQ(publications_off_strand, 0);
}

TEST(SessionStrand, AFailingPhaseStartsTheLoopOverAfterAPause) {
  const DeviceAddr unit = session_addr("10.0.0.7");
  kit::SessionRig rig({.remembered = unit});
  rig.units().identify_always(unit, kit::SessionFakeUnits::ok(session_status(1)));
  bool thrown = false;
  rig.on_publish = [&](const Snapshot& s) {
    if (s.phase == Phase::connected && !thrown) {
      // Set before the throw, so only the first connected snapshot fails and the second start goes
      // through.
      thrown = true;
      throw std::runtime_error("listener broke");
    }
  };
  // Capturing begins before the start, since the first failure comes at once, at time 0.
  logging::Capture log;
  rig.start();
  rig.time().advance(3s);

  std::vector<Phase> phases;
  for (const auto& p : rig.published()) phases.push_back(p.snapshot.phase);
  // The first entry is the snapshot whose listener threw; the rig lists it all the same. The other
  // two belong to the second start.
  EXPECT_EQ(phases, (std::vector<Phase>{Phase::connected, Phase::searching, Phase::connected}));
  ASSERT_EQ(rig.published().size(), 3u);
  // The new start comes 1 s after the failure at time 0, which is the first pause of the ladder.
  EXPECT_EQ(rig.published()[1].at, 1s);
  bool logged = false;
  for (const auto& l : log.lines("dorvane_lib::helix::session"))
    logged |= l.message == "The session's run loop failed: listener broke. Starting over.";
  EXPECT_TRUE(logged);
  // Connected again, it polls as ever.
  EXPECT_FALSE(rig.units().calls(kit::SessionFakeUnits::Call::Kind::Poll).empty());
}

TEST(SessionStrand, AFailureOnEveryStartBacksOffAndAHealthyRunStartsTheLadderAgain) {
  using std::chrono::seconds;
  const DeviceAddr unit = session_addr("10.0.0.7");
  kit::SessionRig rig({.remembered = unit});
  rig.units().identify_always(unit, kit::SessionFakeUnits::ok(session_status(1)));
  bool breaking = true;
  rig.on_publish = [&](const Snapshot& s) {
    if (s.phase == Phase::connected && breaking) throw std::runtime_error("listener broke");
  };
  logging::Capture log;
  // Seconds at which a searching snapshot was published. The very first start goes straight to
  // connected and adds none, so each entry stands for one restart.
  const auto starts = [&] {
    std::vector<seconds> at;
    for (const auto& p : rig.published())
      if (p.snapshot.phase == Phase::searching)
        at.push_back(std::chrono::duration_cast<seconds>(p.at));
    return at;
  };
  const auto failures = [&] {
    std::size_t n = 0;
    for (const auto& l : log.lines("dorvane_lib::helix::session"))
      n += l.level == logging::Level::Warn &&
           l.message == "The session's run loop failed: listener broke. Starting over.";
    return n;
  };

  rig.start();
  rig.time().advance(seconds(400));
  // Each start connects at once and fails: pauses of 1, 2, 4 ... 60 s.
  EXPECT_EQ(starts(), (std::vector<seconds>{seconds(1), seconds(3), seconds(7), seconds(15),
                                            seconds(31), seconds(63), seconds(123), seconds(183),
                                            seconds(243), seconds(303), seconds(363)}));
  // One failure at time 0 and one at each of the 11 restarts. The next restart would be due at 363
  // + 60 = 423 s, past the 400 s played so far.
  EXPECT_EQ(failures(), 12u);

  // Mended, the loop stays connected; failures long after start from 1 s again.
  rig.time().advance(seconds(60));
  // The clock stands at 460 s: the start at 423 s has failed too and the next is due at 483 s.
  // That one holds, so by 580 s the loop has been healthy for about 97 s.
  breaking = false;
  rig.time().advance(seconds(120));
  ASSERT_EQ(rig.last().phase, Phase::connected);
  breaking = true;
  const auto before = rig.published().size();
  // Times are compared relative to this moment, so the expected list does not depend on how long
  // the first half ran.
  const auto adopted = rig.time().elapsed();
  // Adopting publishes a connected snapshot, which makes the listener throw at once and gives the
  // first failure after the healthy run.
  rig.session().adopt({unit, session_status(2)});
  rig.time().advance(seconds(10));
  // Ten seconds on, the starts at 1, 3 and 7 s have failed and the next is due at 15 s, so the
  // mended listener lets that one stand.
  breaking = false;
  rig.time().advance(seconds(10));
  std::vector<std::pair<Phase, std::chrono::milliseconds>> after;
  for (std::size_t i = before; i < rig.published().size(); ++i)
    after.emplace_back(rig.published()[i].snapshot.phase,
                       std::chrono::duration_cast<std::chrono::milliseconds>(
                           rig.published()[i].at - adopted));
  using std::chrono::milliseconds;
  // Pauses of 1, 2, 4 and 8 s add up to 1, 3, 7 and 15 s. Had the ladder not begun again, the
  // first restart would come only after 60 s.
  EXPECT_EQ(after, (std::vector<std::pair<Phase, milliseconds>>{
                       {Phase::connected, milliseconds(0)},
                       {Phase::searching, milliseconds(1000)},
                       {Phase::connected, milliseconds(1000)},
                       {Phase::searching, milliseconds(3000)},
                       {Phase::connected, milliseconds(3000)},
                       {Phase::searching, milliseconds(7000)},
                       {Phase::connected, milliseconds(7000)},
                       {Phase::searching, milliseconds(15000)},
                       {Phase::connected, milliseconds(15000)}}));
}

}  // namespace
