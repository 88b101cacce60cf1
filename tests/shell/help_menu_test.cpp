// ctest-label: shell
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
TEST(ShellHelpMenu, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/help_menu.hpp"

#include <set>

#include <gtest/gtest.h>

namespace {

TEST(ShellHelpMenu, EveryEntryOpensItsOwnAddress) {
  const auto& context = shell::embedded_context();
  // The embedded context and the fixed list of entries must have the same length, or an entry
  // would lack its address.
  ASSERT_EQ(context.help.size(), shell::HELP_ENTRIES.size());
  std::set<std::string_view> seen;
  for (const auto& entry : shell::HELP_ENTRIES) {
    const auto address = shell::help_address(context, entry.id);
    ASSERT_TRUE(address) << entry.id;
    EXPECT_TRUE(address->starts_with("https://")) << *address;
    seen.insert(*address);
  }
  // A set drops repeats, so seven here means that no two entries open the same page.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(shell::help_address(context, "help:terms"), "https://dorvane.app/terms/");
  // The whole id has to match, prefix and case included.
  for (const char* other : {"help:nope", "", "help:", "terms", "Help:terms"})
    EXPECT_EQ(shell::help_address(context, other), std::nullopt) << other;
}

}  // namespace
#endif
