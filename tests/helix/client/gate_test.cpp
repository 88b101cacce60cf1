// ctest-label: client
#include "helix/client/gate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

namespace asio = boost::asio;
using helix::client::Gate;
using namespace std::chrono_literals;

// Exercises the gate as a first-come, first-served lock for coroutines that run on several
// threads. Each test takes the permit itself, queues coroutines behind it one at a time, then lets
// go and checks who was served. A coroutine notes its number in the shared, mutex-guarded list
// while it holds the permit, so the list shows the order of service.
struct Order {
  std::mutex mutex;
  std::vector<int> served;
  void add(int i) {
    std::lock_guard lock(mutex);
    served.push_back(i);
  }
  std::vector<int> get() {
    std::lock_guard lock(mutex);
    return served;
  }
};

asio::awaitable<bool> take_and_note(Gate& gate, Order& order, int i) {
  auto permit = co_await gate.acquire();
  if (!permit) co_return false;
  order.add(i);
  // Hold it a moment so a wrongly woken waiter would overlap.
  asio::steady_timer t(co_await asio::this_coro::executor, 2ms);
  // as_tuple returns the timer's error as a value, so a cancelled wait doesn't throw out of the
  // coroutine.
  co_await t.async_wait(asio::as_tuple(asio::use_awaitable));
  co_return true;
}

// Waits for the permit, giving up after `patience`.
asio::awaitable<bool> impatient(Gate& gate, std::chrono::milliseconds patience) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer t(co_await asio::this_coro::executor, patience);
  // Whichever side finishes first cancels the other, so a timer that wins withdraws the acquire
  // while it is still queued. Index 0 is the acquire.
  auto r = co_await (gate.acquire() || t.async_wait(asio::as_tuple(asio::use_awaitable)));
  co_return r.index() == 0 && std::get<0>(r).has_value();
}

TEST(Gate, ServesWaitersInArrivalOrderAcrossThreads) {
  kit::IoThread io(4);
  Gate gate;
  Order order;
  auto held = gate.try_acquire();
  ASSERT_TRUE(held);
  EXPECT_FALSE(gate.try_acquire());

  std::vector<std::future<bool>> waiters;
  for (int i = 0; i < 6; ++i) {
    waiters.push_back(io.start(take_and_note(gate, order, i)));
    // Each waiter must be seen in the queue before the next one starts; on four threads they could
    // otherwise arrive in any order.
    ASSERT_TRUE(kit::eventually([&] { return gate.waiting() == static_cast<std::size_t>(i + 1); }));
  }
  held.reset();
  for (auto& w : waiters) EXPECT_TRUE(w.get());
  EXPECT_EQ(order.get(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(gate.held());
}

TEST(Gate, AWaiterCancelledInTheQueueLeavesTheLockSound) {
  kit::IoThread io(2);
  Gate gate;
  Order order;
  auto held = gate.try_acquire();

  auto first = io.start(take_and_note(gate, order, 1));
  ASSERT_TRUE(kit::eventually([&] { return gate.waiting() == 1; }));
  auto quitter = io.start(impatient(gate, 30ms));
  ASSERT_TRUE(kit::eventually([&] { return gate.waiting() == 2; }));
  auto last = io.start(take_and_note(gate, order, 3));
  ASSERT_TRUE(kit::eventually([&] { return gate.waiting() == 3; }));

  EXPECT_FALSE(quitter.get());  // gave up while queued
  // The quitter stood between the two others, so its removal must leave both neighbours queued.
  EXPECT_EQ(gate.waiting(), 2u);
  held.reset();
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(last.get());
  EXPECT_EQ(order.get(), (std::vector<int>{1, 3}));
  EXPECT_FALSE(gate.held());
  EXPECT_TRUE(io.run(impatient(gate, 1s)));  // free again at once
}

}  // namespace
