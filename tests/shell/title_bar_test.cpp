// ctest-label: shell
// The page's header as the window's title bar: the desktop's button layout
// split between the header's ends, the page told the room they take, and a
// press there telling a drag from a click and a double click.
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
TEST(ShellTitleBar, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/title_bar.hpp"

#include <gtest/gtest.h>

namespace {

using shell::ButtonEnds;
using shell::TitleDrag;
using Action = TitleDrag::Action;

TEST(TitleBar, SplitsTheButtonLayoutBetweenTheEnds) {
  struct Case {
    const char* layout;
    ButtonEnds want;
  } cases[] = {
      {"menu:minimize,maximize,close", {"menu:", ":minimize,maximize,close"}},
      {":close", {"", ":close"}},
      {"close,minimize,maximize:", {"close,minimize,maximize:", ""}},
      {"close", {"close:", ""}},  // no colon: all at the start, as GTK reads it
      {"", {"", ""}},
      {":", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::split_button_layout(c.layout), c.want) << c.layout;
}

TEST(TitleBar, TellsThePageTheRoomTheButtonsTake) {
  EXPECT_EQ(shell::inset_style(0, 112), ":root{--shell-inset-start:0px;--shell-inset-end:112px}");
}

constexpr double THRESHOLD = 8;

TEST(TitleDrag, MovesTheWindowOnlyOnceThePointerGoesFarEnough) {
  TitleDrag drag(THRESHOLD);
  drag.pressed(1, 100, 50, 10);
  EXPECT_EQ(drag.asked(), Action::None);  // a press alone is a click so far
  EXPECT_EQ(drag.moved(105, 53, 11), Action::None);
  EXPECT_EQ(drag.moved(110, 50, 12), Action::Move);
  EXPECT_EQ(drag.press().x_root, 100);  // the move starts from the press
  EXPECT_EQ(drag.press().time, 12u);    // handed over with the latest event's time
  EXPECT_EQ(drag.moved(150, 50, 13), Action::None) << "one move per press";
}

TEST(TitleDrag, APointerAlreadyFarWhenThePageAsksMovesAtOnce) {
  TitleDrag drag(THRESHOLD);
  drag.pressed(1, 100, 50, 10);
  EXPECT_EQ(drag.moved(130, 50, 11), Action::None);  // the page has not asked
  EXPECT_EQ(drag.asked(), Action::Move);
}

TEST(TitleDrag, AClickOrARequestWithoutAPressNeverMoves) {
  TitleDrag drag(THRESHOLD);
  EXPECT_EQ(drag.asked(), Action::None);
  drag.pressed(1, 100, 50, 10);
  EXPECT_EQ(drag.asked(), Action::None);
  drag.released(3);  // another button's release changes nothing
  drag.released(1);
  EXPECT_EQ(drag.moved(200, 50, 11), Action::None);
  EXPECT_EQ(drag.asked(), Action::None);
}

TEST(TitleDrag, TheSecondPressOfADoubleClickAsksForTheTitleBarsAction) {
  TitleDrag drag(THRESHOLD);
  drag.pressed(1, 100, 50, 10);
  EXPECT_EQ(drag.asked(), Action::None);
  drag.released(1);
  drag.pressed(1, 101, 50, 200);
  drag.counted(1, 2);
  EXPECT_EQ(drag.asked(), Action::DoubleClick);
  EXPECT_EQ(drag.asked(), Action::None) << "one action per double click";
  EXPECT_EQ(drag.moved(160, 50, 201), Action::None);

  // A quick double click is over before the page asks about it.
  drag.released(1);
  drag.pressed(1, 101, 50, 400);
  drag.released(1);
  drag.pressed(1, 101, 50, 500);
  drag.counted(1, 2);
  drag.released(1);
  EXPECT_EQ(drag.asked(), Action::DoubleClick);

  // A third press in a row is neither.
  drag.released(1);
  drag.pressed(1, 101, 50, 600);
  drag.counted(1, 3);
  EXPECT_EQ(drag.asked(), Action::None);
}

}  // namespace
#endif
