// ctest-label: shell
// Keys sent from the tray and the media keys, against a fake unit.
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
// Presses keys through shell::press and judges them by two traces: the requests the fake unit
// received and the lines logged while a Capture is alive. The press is handed an executor, so the
// tests wait with eventually before they look at either trace. Without DORVANE_SHELL_BUILT a
// skipped test stands in for all of it.
TEST(ShellPress, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/press.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"
#include "logging/log.hpp"

namespace {

using namespace std::chrono_literals;

// Regular polls go to 60 s, far beyond the 2 s that eventually waits, so a poll seen after a press
// is the one its wake-up brought.
helix::session::Timing woken_only() {
  auto t = helix::session::Timing::defaults();
  t.poll_focused = t.poll_unfocused = 60s;
  t.wake_delay = 5ms;
  return t;
}

template <typename F>
bool eventually(F f) {
  for (int i = 0; i < 3000; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

std::size_t count(const std::vector<std::string>& targets, const std::string& t) {
  return static_cast<std::size_t>(std::count(targets.begin(), targets.end(), t));
}

TEST(Press, SendsTheKeyThenWakes) {
  kit::FakeUnit unit;
  unit.fallback([](const kit::Request&) { return kit::Reply::text("OK"); });
  kit::ConnectedSession c(unit.addr(), woken_only());
  ASSERT_TRUE(c.connected());
  // Gives requests left from connecting time to arrive, so clear_log removes them and the list
  // compared below starts with the key.
  std::this_thread::sleep_for(50ms);
  unit.clear_log();
  logging::Capture capture;
  shell::press(c.io.executor(), c.session, helix::client::Key::Next);
  // The key, then the poll its wake-up brings.
  ASSERT_TRUE(eventually([&] { return count(unit.targets(), "/getStatus") == 1; }));
  EXPECT_EQ(unit.targets(), (std::vector<std::string>{"/Event?key=next", "/getStatus"}));
  EXPECT_TRUE(capture.lines().empty());
}

TEST(Press, WithoutAUnitLogsAndSendsNothing) {
  kit::FakeUnit unit;
  kit::ConnectedSession c(std::nullopt, woken_only());
  logging::Capture capture;
  shell::press(c.io.executor(), c.session, helix::client::Key::Next);
  ASSERT_TRUE(eventually([&] { return !capture.lines("dorvane_lib").empty(); }));
  EXPECT_EQ(capture.lines("dorvane_lib"),
            (std::vector<logging::Line>{
                {logging::Level::Warn, "dorvane_lib", "Next was not sent: Not connected to a Viroziv."}}));
  EXPECT_TRUE(unit.targets().empty());
  shell::press(c.io.executor(), nullptr, helix::client::Key::Play);  // before the session exists
}

TEST(Press, AFailedPressIsLoggedWithTheUnitsError) {
  kit::FakeUnit unit;
  // Only the key's route answers 500, so the session still connects and the failure belongs to the
  // press.
  unit.route("/Event?key=back", [](const kit::Request&) { return kit::Reply::status_only(500); });
  kit::ConnectedSession c(unit.addr(), woken_only());
  ASSERT_TRUE(c.connected());
  logging::Capture capture;
  shell::press(c.io.executor(), c.session, helix::client::Key::Back);
  // Waits on the same target that is checked next, so a line logged under another one cannot end
  // the wait early.
  ASSERT_TRUE(eventually([&] { return !capture.lines("dorvane_lib").empty(); }));
  const auto lines = capture.lines("dorvane_lib");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, logging::Level::Warn);
  EXPECT_TRUE(lines[0].message.starts_with("Back was not sent: ")) << lines[0].message;
}

}  // namespace
#endif
