// ctest-label: shell
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
// Holds shell::answer to a table in which each request is paired with the answer expected for it.
// Without DORVANE_SHELL_BUILT the table is not compiled and one skipped test takes its place, so
// the run shows the gap instead of hiding it.
TEST(ShellPermissions, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

namespace {

using shell::PermissionAnswer;
using shell::PermissionAsk;

TEST(ShellPermissions, OnlyTheMicrophoneForThePageItselfIsEverConsidered) {
  const std::string_view page = "dorvane://localhost/index.html";
  struct Case {
    const char* what;
    PermissionAsk ask;
    PermissionAnswer want;
  };
  // The first flag is false only in the row that asks for no media; sound, camera and screen
  // follow. The last three rows repeat the flags of the first, so the address alone has to turn
  // the answer to Deny.
  const Case cases[] = {
      {"the microphone", {true, true, false, false, page}, PermissionAnswer::IfMicrophoneSettingOn},
      {"the camera", {true, false, true, false, page}, PermissionAnswer::Deny},
      {"microphone and camera", {true, true, true, false, page}, PermissionAnswer::Deny},
      {"the screen", {true, false, false, true, page}, PermissionAnswer::Deny},
      {"the screen with its sound", {true, true, false, true, page}, PermissionAnswer::Deny},
      {"anything else (location, notifications)", {false, false, false, false, page}, PermissionAnswer::Deny},
      {"another origin", {true, true, false, false, "https://example.com/"}, PermissionAnswer::Deny},
      {"a look-alike origin", {true, true, false, false, "dorvane://localhost.example.com/"}, PermissionAnswer::Deny},
      {"no address yet", {true, true, false, false, ""}, PermissionAnswer::Deny},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::answer(c.ask), c.want) << c.what;
}

}  // namespace
#endif
