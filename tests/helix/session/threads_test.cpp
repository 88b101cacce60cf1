// ctest-label: session
// The session on a multi-threaded runtime and the real clock, with commands
// calling in from threads of their own.
#include "helix/session/session.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"

namespace {

using helix::session::Phase;
using helix::session::Session;
using helix::session::Snapshot;
using kit::SessionFakeUnits;
using namespace std::chrono_literals;

// Four threads flood the session with wake-ups, reads, focus changes and rescans while it polls
// every few milliseconds. One adoption is sent after all of them, and the session must end on that
// unit.
TEST(SessionThreads, CommandsFromManyThreadsLoseNoControlMessage) {
  const auto unit = kit::session_addr("10.0.0.7");
  const auto other = kit::session_addr("10.0.0.12");
  std::mutex mutex;
  std::vector<Snapshot> published;

  auto clock = helix::session::system_clock();
  auto units = std::make_shared<SessionFakeUnits>(clock);
  // Searches find only `unit`, so the session can reach `other` through the adoption alone. A lost
  // message would leave it on `unit`.
  units->search_always({.takes = 2ms, .found = {{{unit, kit::session_status(1)}}, std::nullopt}});
  units->poll_always(unit, SessionFakeUnits::ok(kit::session_status(1), 1ms));
  units->poll_always(other, SessionFakeUnits::ok(kit::session_status(2), 1ms));
  auto record = std::make_shared<kit::SessionMemoryStore::Record>();

  kit::IoThread io(4);
  Session::Parts parts;
  parts.timing.poll_focused = 5ms;
  parts.timing.poll_unfocused = 7ms;
  parts.timing.wake_delay = 1ms;
  parts.planner = [] { return kit::SessionRig::loopback_plan(); };
  parts.store = std::make_unique<kit::SessionMemoryStore>(record);
  parts.listener = [&](const Snapshot& s) {
    // The listener runs on the runtime's threads while the test's thread reads the vector, so both
    // sides take this mutex.
    std::lock_guard lock(mutex);
    published.push_back(s);
  };
  parts.units = units;
  parts.clock = clock;
  auto started = Session::create(io.executor(), std::move(parts));
  auto session = started.session;
  boost::asio::co_spawn(session->executor(), std::move(started.run), boost::asio::detached);

  ASSERT_TRUE(kit::eventually([&] { return session->snapshot().phase == Phase::connected; }, 5s));

  std::vector<std::thread> commands;
  for (int t = 0; t < 4; ++t) {
    // `t` is copied because the loop variable changes while the thread runs. The rest may be
    // captured by reference, as the threads are joined before those locals go away.
    commands.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        session->wake();
        (void)session->snapshot();
        (void)session->device();
        // Neighbouring threads disagree on every round: at i = 0, threads 0 and 2 set true while 1
        // and 3 set false.
        session->set_focused((i + t) % 2 == 0);
        // Five rescans per thread, at i = 0, 60, 120, 180 and 240, so twenty in all.
        if (i % 60 == 0) session->rescan();
        if (i % 3 == 0) std::this_thread::yield();
      }
    });
  }
  for (auto& c : commands) c.join();
  // Sent last, so whatever the rescans started, this unit is where it ends.
  session->adopt({other, kit::session_status(2)});
  ASSERT_TRUE(kit::eventually(
      [&] {
        // One copy serves all three comparisons; separate reads could mix different moments.
        const auto s = session->snapshot();
        return s.phase == Phase::connected && s.device == other && s.status == kit::session_status(2);
      },
      5s));
  EXPECT_EQ(session->device(), other);
  // The listener hears of it too (it runs just after the state changes).
  EXPECT_TRUE(kit::eventually([&] {
    // Taking a snapshot under this mutex cannot deadlock with the listener, because the session
    // calls its listener with the state lock released.
    std::lock_guard lock(mutex);
    return !published.empty() && published.back() == session->snapshot();
  }));
}

}  // namespace
