// ctest-label: session
// The run loop's inboxes and its fair wait for the first of several events.
#include "helix/session/first_of.hpp"
#include "helix/session/signal.hpp"
#include "helix/session/clock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"
#include "kit/session_virtual_time.hpp"

namespace {

namespace asio = boost::asio;
using helix::session::Control;
using helix::session::ControlQueue;
using helix::session::first_of;
using helix::session::Notifier;
using kit::SessionVirtualTime;
using namespace std::chrono_literals;

// Runs wake-ups, control messages and group waits on an io_context under virtual time, so most
// checks on order and elapsed time don't depend on the machine's speed. The usual path is to build
// a Context, spawn a coroutine that records what it saw in locals, run it with settle() or
// advance(), and then check those locals. The coroutines capture the locals by reference, so these
// must stay in scope while the loop runs.
struct Context {
  // Must stay declared before time, which is constructed from it; destruction then runs in the
  // reverse order.
  asio::io_context io;
  SessionVirtualTime time{io};

  // Coroutine lambdas with captures must outlive their task: callers keep
  // the lambda in a named variable.
  void spawn(asio::awaitable<void> task) {
    // Rethrowing in the completion handler lets an exception that leaves the task come out of the
    // call running the io_context, instead of being lost.
    asio::co_spawn(io, std::move(task), [](std::exception_ptr e) {
      if (e) std::rethrow_exception(e);
    });
  }
};

TEST(Notifier, KeepsOneWakeUpUntilTaken) {
  Context c;
  Notifier wake(c.io.get_executor());
  // Wake-ups are a flag, not a count: after fifty calls the first take() below returns true and
  // the second false.
  for (int i = 0; i < 50; ++i) wake.notify();
  int woken = 0;
  const auto waiter = [&]() -> asio::awaitable<void> {
    co_await wake.ready();
    ++woken;
  };
  c.spawn(waiter());
  c.time.settle();
  EXPECT_EQ(woken, 1);
  // The finished wait did not consume the wake-up. Without this take() the second waiter would end
  // at once.
  EXPECT_TRUE(wake.take());
  EXPECT_FALSE(wake.take());

  // Nothing pending: the next wait lasts until the next wake-up.
  c.spawn(waiter());
  c.time.advance(1h);
  EXPECT_EQ(woken, 1);
  wake.notify();
  c.time.settle();
  EXPECT_EQ(woken, 2);
}

TEST(Notifier, WakeUpFromAnotherThread) {
  kit::IoThread io;
  Notifier wake(io.executor());
  auto done = io.start(wake.ready());
  std::this_thread::sleep_for(20ms);  // most likely waiting by now; either way it must end
  wake.notify();
  // If notify() ran before the wait began, the pending wake-up still ends it. The five seconds
  // only bound a failing run.
  EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
}

TEST(ControlQueue, DeliversEveryMessageInOrderThenTheEnd) {
  Context c;
  ControlQueue q(c.io.get_executor());
  EXPECT_FALSE(q.take().has_value());
  q.send(Control::adopt({kit::session_addr("10.0.0.2"), kit::session_status(1)}));
  q.send(Control::rescan());
  q.send(Control::adopt({kit::session_addr("10.0.0.3"), kit::session_status(2)}));
  q.close();
  q.send(Control::rescan());  // after the end: dropped
  // Two adopts and one rescan; neither close() nor the send after it adds to the size.
  EXPECT_EQ(q.size(), 3u);

  std::vector<std::string> seen;
  bool ended = false;
  const auto task = [&]() -> asio::awaitable<void> {
    for (;;) {
      // Three passes yield messages. On the fourth, ready() completes because the queue is closed,
      // so an empty take() means the end; on an open queue it only means nothing has arrived.
      co_await q.ready();
      auto m = q.take();
      if (!m) {
        ended = true;
        co_return;
      }
      if (auto* a = std::get_if<Control::Adopt>(&m->message))
        seen.push_back(a->candidate->device.host);
      else
        seen.push_back("rescan");
    }
  };
  c.spawn(task());
  c.time.settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"10.0.0.2", "rescan", "10.0.0.3"}));
  EXPECT_TRUE(ended);
}

TEST(Inboxes, AWaitCancelledBeforeAnythingIsReadyEndsWithoutAThrow) {
  Context c;
  Notifier wake(c.io.get_executor());
  ControlQueue q(c.io.get_executor());
  asio::cancellation_signal cancel_wake, cancel_queue;
  std::vector<std::string> ended;
  const auto watch = [&](const char* name) {
    return [&ended, name](std::exception_ptr e) { ended.push_back(std::string(name) + (e ? " threw" : " ended")); };
  };
  asio::co_spawn(c.io, wake.ready(), asio::bind_cancellation_slot(cancel_wake.slot(), watch("wake")));
  asio::co_spawn(c.io, q.ready(), asio::bind_cancellation_slot(cancel_queue.slot(), watch("queue")));
  c.io.poll();
  EXPECT_TRUE(ended.empty());
  cancel_wake.emit(asio::cancellation_type::terminal);
  cancel_queue.emit(asio::cancellation_type::terminal);
  c.io.poll();
  EXPECT_EQ(ended, (std::vector<std::string>{"wake ended", "queue ended"}));
  EXPECT_FALSE(wake.pending());
  EXPECT_EQ(q.size(), 0u);
}

TEST(FirstOf, FirstToFinishWinsAndTheOthersAreCancelledFirst) {
  Context c;
  Notifier never(c.io.get_executor());
  std::optional<std::size_t> winner;
  std::chrono::steady_clock::duration at{};
  const auto task = [&]() -> asio::awaitable<void> {
    helix::session::WaitOrder random(7);
    std::vector<asio::awaitable<void>> waits;
    waits.push_back(c.time.sleep_for(20ms));
    waits.push_back(c.time.sleep_for(10ms));
    waits.push_back(never.ready());
    winner = co_await first_of(std::move(waits), random);
    at = c.time.elapsed();
  };
  c.spawn(task());
  c.time.advance(1s);
  EXPECT_EQ(winner, 1u);
  EXPECT_EQ(at, 10ms);
  EXPECT_EQ(c.time.sleepers(), 0u);  // the 20 ms sleep went with the group
}

TEST(FirstOf, WaitsReadyTogetherWinInTurnAndLoseNothing) {
  std::set<std::size_t> winners;
  for (std::uint32_t seed = 0; seed < 64; ++seed) {
    Context c;
    Notifier wake(c.io.get_executor());
    ControlQueue q(c.io.get_executor());
    wake.notify();
    q.send(Control::rescan());
    std::optional<std::size_t> winner;
    const auto task = [&]() -> asio::awaitable<void> {
      helix::session::WaitOrder random(seed);
      std::vector<asio::awaitable<void>> waits;
      waits.push_back(wake.ready());
      waits.push_back(q.ready());
      winner = co_await first_of(std::move(waits), random);
    };
    c.spawn(task());
    c.time.settle();
    ASSERT_TRUE(winner.has_value());
    winners.insert(*winner);
    // Waiting took nothing away: both are still there to be taken.
    EXPECT_TRUE(wake.pending());
    EXPECT_EQ(q.size(), 1u);
  }
  EXPECT_EQ(winners, (std::set<std::size_t>{0, 1}));
}

asio::awaitable<void> fails() {
  throw std::runtime_error("broken");
  // Never reached, but it makes this function a coroutine. Without it the throw would happen at
  // the call, outside the caller's try block, rather than when the task is awaited.
  co_return;
}

TEST(FirstOf, TheWinnersFailureComesThrough) {
  Context c;
  bool caught = false;
  const auto task = [&]() -> asio::awaitable<void> {
    helix::session::WaitOrder random(1);
    std::vector<asio::awaitable<void>> waits;
    waits.push_back(fails());
    waits.push_back(c.time.sleep_for(1s));
    try {
      co_await first_of(std::move(waits), random);
    } catch (const std::runtime_error&) {
      caught = true;
    }
  };
  c.spawn(task());
  c.time.settle();
  EXPECT_TRUE(caught);
  EXPECT_EQ(c.time.sleepers(), 0u);
}

// Races whose inboxes are watched rather than waited on by tasks of their own.
using helix::session::Contender;
using helix::session::WaitOrder;

// How a race of a sleep, the wake-up and the control queue ended.
struct Raced {
  std::optional<std::size_t> winner;
  bool threw = false;
};

// That race, with its waits in the order the seed gives.
asio::awaitable<void> race(Context& c, Notifier& wake, ControlQueue& q, std::chrono::steady_clock::duration sleep,
                           std::uint32_t seed, Raced& out) {
  WaitOrder random(seed);
  Contender waits[] = {c.time.sleep_for(sleep), &wake, &q};
  try {
    out.winner = co_await first_of(waits, random);
  } catch (...) {
    out.threw = true;
  }
}

TEST(FirstOfInboxes, TheWinnerEndsTheRestAndTakesNothing) {
  // Each case: what happens once the race is on; the winner expected; the
  // virtual time it ends at.
  struct Case {
    const char* name;
    std::function<void(Context&, Notifier&, ControlQueue&)> then;
    std::size_t winner;
    std::chrono::milliseconds at;
  };
  const std::vector<Case> cases = {
      {"a wake-up", [](Context& c, Notifier& w, ControlQueue&) { c.time.advance(3ms); w.notify(); }, 1, 3ms},
      {"a message", [](Context& c, Notifier&, ControlQueue& q) { c.time.advance(4ms); q.send(Control::rescan()); }, 2, 4ms},
      {"the sleep", [](Context&, Notifier&, ControlQueue&) {}, 0, 10ms},
      // A ring that finds nothing ready (taken before it was carried out)
      // leaves the race waiting.
      {"a ring that finds nothing",
       [](Context& c, Notifier& w, ControlQueue&) {
         c.time.advance(2ms);
         w.notify();
         w.take();
       },
       0, 10ms},
  };
  for (const Case& k : cases) {
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
      Context c;
      Notifier wake(c.io.get_executor());
      ControlQueue q(c.io.get_executor());
      Raced raced;
      std::chrono::steady_clock::duration at{};
      const auto task = [&]() -> asio::awaitable<void> {
        co_await race(c, wake, q, 10ms, seed, raced);
        at = c.time.elapsed();
      };
      c.spawn(task());
      c.time.settle();
      k.then(c, wake, q);
      c.time.advance(1s);
      EXPECT_FALSE(raced.threw) << k.name << " " << seed;
      EXPECT_EQ(raced.winner, k.winner) << k.name << " " << seed;
      EXPECT_EQ(at, k.at) << k.name << " " << seed;
      EXPECT_EQ(c.time.sleepers(), 0u) << k.name << " " << seed;  // the sleep went with the race
      // Nothing was taken, and no watch is left: the context runs out of
      // work once what the race left is done.
      EXPECT_EQ(q.size(), k.winner == 2 ? 1u : 0u) << k.name << " " << seed;
      c.io.poll();
      EXPECT_TRUE(c.io.stopped()) << k.name << " " << seed;
    }
  }
}

TEST(FirstOfInboxes, InboxesReadyTogetherWinInTurnAndNoTaskIsLeft) {
  std::set<std::size_t> winners;
  for (std::uint32_t seed = 0; seed < 64; ++seed) {
    Context c;
    Notifier wake(c.io.get_executor());
    ControlQueue q(c.io.get_executor());
    wake.notify();
    q.send(Control::rescan());
    const auto search = [&]() -> asio::awaitable<void> { co_await c.time.sleep_for(1h); };
    std::optional<std::size_t> winner;
    const auto task = [&]() -> asio::awaitable<void> {
      WaitOrder random(seed);
      Contender waits[] = {&wake, &q, search()};
      winner = co_await first_of(waits, random);
    };
    c.spawn(task());
    c.time.settle();
    ASSERT_TRUE(winner.has_value());
    winners.insert(*winner);
    EXPECT_TRUE(wake.pending());
    EXPECT_EQ(q.size(), 1u);
    // A task whose turn came before the ready inbox's was started and then
    // cancelled; either way none is left.
    EXPECT_EQ(c.time.sleepers(), 0u);
  }
  EXPECT_EQ(winners, (std::set<std::size_t>{0, 1}));
}

TEST(FirstOfInboxes, ACancelledCallerEndsWithoutAThrowEvenWhenARingCrossesIt) {
  for (const bool ring : {false, true}) {
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
      Context c;
      Notifier wake(c.io.get_executor());
      ControlQueue q(c.io.get_executor());
      Raced raced;
      asio::cancellation_signal cancel;
      asio::co_spawn(c.io, race(c, wake, q, 1h, seed, raced), asio::bind_cancellation_slot(cancel.slot(), asio::detached));
      c.time.settle();
      if (ring) q.send(Control::rescan());
      cancel.emit(asio::cancellation_type::terminal);
      c.time.settle();
      EXPECT_FALSE(raced.threw) << ring << " " << seed;
      ASSERT_TRUE(raced.winner.has_value()) << ring << " " << seed;
      EXPECT_NE(*raced.winner, 0u) << ring << " " << seed;  // an inbox, never the sleep
      EXPECT_EQ(c.time.sleepers(), 0u) << ring << " " << seed;
      EXPECT_EQ(q.size(), ring ? 1u : 0u) << ring << " " << seed;
    }
  }
}

TEST(FirstOfInboxes, ShutdownWithTheRaceOnLeavesNoTaskBehind) {
  // Held by the waiting task alone, as the session is by its run loop.
  struct Inboxes {
    explicit Inboxes(const asio::any_io_executor& ex) : wake(ex), q(ex) {}
    Notifier wake;
    ControlQueue q;
  };
  std::weak_ptr<Inboxes> watched;
  {
    asio::io_context io;
    const auto clock = helix::session::system_clock();
    auto inboxes = std::make_shared<Inboxes>(io.get_executor());
    watched = inboxes;
    const auto task = [&clock](std::shared_ptr<Inboxes> held) -> asio::awaitable<void> {
      WaitOrder random(3);
      Contender waits[] = {clock->sleep_for(1h), &held->wake, &held->q};
      co_await first_of(waits, random);
      ADD_FAILURE() << "the race ended before the shutdown";
    };
    asio::co_spawn(io, task(std::move(inboxes)), asio::detached);
    io.poll();
    EXPECT_FALSE(watched.expired());
  }
  // The context's shutdown dropped the sleep and the watches, and with them
  // the race and the task waiting on it.
  EXPECT_TRUE(watched.expired());
}

}  // namespace
