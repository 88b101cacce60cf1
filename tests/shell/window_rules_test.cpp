// ctest-label: shell
// The window's GTK-free rules: the screen fit, what a close does, the focus
// wake-up and the stored window state.
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
// Checks the window's decisions without opening a window: sizes, flags and text go in, and a Fit,
// a CloseAction or a WindowState comes out. Focus is tried on a small counting session, which
// works because focus_changed is a template over the session type. The stored state is tested as
// text first and then through a folder on disk.
TEST(ShellWindowRules, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/screen_fit.hpp"
#include "shell/window_rules.hpp"
#include "shell/window_state.hpp"

#include <gtest/gtest.h>

#include "kit/temp_dir.hpp"

namespace {

using shell::Area;
using shell::CloseAction;
using shell::Fit;
using shell::Size;
using shell::WindowState;

// In the first row the frame takes 900 - 872 = 28 pixels. The outer height is cut to the work
// area's 875, which leaves 875 - 28 = 847 inside, and the window is centred: x = (1440 - 1200) / 2
// = 120, y = 25 + 0. A window that fits gives nullopt, not a Fit equal to what it has.
TEST(ScreenFit, CutsToTheWorkAreaKeepingTheFrame) {
  struct Case {
    Size outer, inner;
    Area work;
    std::optional<Fit> want;
  } cases[] = {
      // A menu bar above and a title bar of 28 pixels.
      {{1200, 900}, {1200, 872}, {0, 25, 1440, 875}, Fit{{1200, 847}, 120, 25}},
      {{980, 740}, {980, 740}, {0, 0, 1920, 1080}, std::nullopt},
      {{1440, 875}, {1440, 847}, {0, 25, 1440, 875}, std::nullopt},  // exactly fits
      // Too wide only; the odd spare pixel rounds down.
      {{1500, 700}, {1490, 690}, {10, 0, 1281, 900}, Fit{{1271, 690}, 10, 100}},
      // A frame bigger than what is left gives no negative size.
      {{500, 500}, {100, 100}, {0, 0, 300, 300}, Fit{{0, 0}, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::fit_window(c.outer, c.inner, c.work), c.want) << c.outer.width << "x" << c.outer.height;
  }
  // The line names the inner size, 847 high, not the 875 of the whole window.
  EXPECT_EQ(shell::fit_log_line({{1200, 847}, 120, 25}),
            "The window is bigger than the screen; fitting it to 1200\u00d7847");
}

// Hiding needs both flags; with either one false the answer is Quit, whatever the fullscreen
// state.
TEST(WindowClose, HidesOnlyWithSomewhereToComeBackFrom) {
  struct Case {
    bool keep, host;
    std::optional<bool> fullscreen;
    CloseAction want;
  } cases[] = {
      {true, true, false, CloseAction::Hide},
      {true, true, std::nullopt, CloseAction::Hide},  // the question failed
      {true, true, true, CloseAction::LeaveFullscreenThenHide},
      {false, true, true, CloseAction::Quit},
      {true, false, false, CloseAction::Quit},
      {true, false, true, CloseAction::Quit},
      {false, false, false, CloseAction::Quit},
  };
  // A nullopt prints as 0 here, so the first two rows look alike in a failure message.
  for (const auto& c : cases)
    EXPECT_EQ(shell::on_close(c.keep, c.host, c.fullscreen), c.want)
        << c.keep << c.host << c.fullscreen.value_or(false);
}

struct CountingSession {
  bool focused = true;
  int wakes = 0;
  // Returns the value before the change, by which a real gain can be told from a repeated true.
  bool set_focused(bool f) { return std::exchange(focused, f); }
  void wake() { ++wakes; }
};

// Of the two gains reported at the end only the first finds focused false, so the count stops at
// 1.
TEST(WindowFocus, AGainAfterALossWakesOnce) {
  CountingSession s;
  shell::focus_changed(&s, true);  // focused from the start
  EXPECT_EQ(s.wakes, 0);
  shell::focus_changed(&s, false);
  EXPECT_EQ(s.wakes, 0);
  EXPECT_FALSE(s.focused);
  shell::focus_changed(&s, true);
  shell::focus_changed(&s, true);
  EXPECT_EQ(s.wakes, 1);
  EXPECT_TRUE(s.focused);
  shell::focus_changed<CountingSession>(nullptr, true);  // before the session exists
}

TEST(WindowState, TextRoundTripsAndRefusesWhatIsNoState) {
  const WindowState s{1020, 700, -5, 40, true, false};
  EXPECT_EQ(shell::window_state_text(s),
            R"({"width":1020,"height":700,"x":-5,"y":40,"maximized":true,"fullscreen":false})");
  EXPECT_EQ(shell::window_state_from_text(shell::window_state_text(s)), s);
  // A null position reads as none, a missing flag as false, and an unknown member is passed over.
  // Width and height have no such default, as the refused "{}" below shows.
  EXPECT_EQ(shell::window_state_from_text(R"({"width":500,"height":600,"x":null,"y":null,"extra":1})"),
            (WindowState{500, 600, std::nullopt, std::nullopt, false, false}));
  // One bad member refuses the whole text; the good members beside it are not kept.
  for (const char* bad : {"", "[]", "{}", R"({"width":0,"height":600})", R"({"width":500,"height":40000})",
                          R"({"width":500.5,"height":600})", R"({"width":"500","height":600})",
                          R"({"width":500,"height":600,"x":99999})", R"({"width":500,"height":600,"maximized":1})",
                          R"({"width":500,"height":600} x)"})
    EXPECT_EQ(shell::window_state_from_text(bad), std::nullopt) << bad;
}

TEST(WindowState, SavedThroughATemporaryFile) {
  kit::TempDir dir;
  // This folder does not exist yet: loading has to cope with that, and saving has to create it.
  const auto folder = dir.path() / "data";
  EXPECT_EQ(shell::load_window_state(folder), std::nullopt);
  const WindowState s{800, 600, 10, 20, false, true};
  ASSERT_TRUE(shell::save_window_state(folder, s));
  EXPECT_EQ(shell::load_window_state(folder), s);
  EXPECT_FALSE(std::filesystem::exists(folder / "window-state.json.tmp"));
  // A folder in place of the file is no state, and saving says why.
  std::filesystem::remove(folder / "window-state.json");
  std::filesystem::create_directory(folder / "window-state.json");
  EXPECT_EQ(shell::load_window_state(folder), std::nullopt);
  EXPECT_FALSE(shell::save_window_state(folder, s));
}

}  // namespace
#endif
