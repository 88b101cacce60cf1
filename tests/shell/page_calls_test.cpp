// ctest-label: shell
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
TEST(ShellPageCalls, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/page_calls.hpp"

#include <set>

#include <gtest/gtest.h>

namespace {

using Kind = shell::PageCall::Kind;

// The tests use the list built into the program, not one of their own, so a change to what the
// page may call shows up here.
const shell::Capability& capability() { return shell::embedded_context().capability; }

TEST(ShellPageCalls, ThePageReachesExactlyItsCommandsAndWindowOperations) {
  EXPECT_EQ(capability().commands.size(), 64u);
  // The set is as large as the list, so no command is listed twice.
  EXPECT_EQ(std::set<std::string_view>(capability().commands.begin(), capability().commands.end()).size(), 64u);
  for (const auto name : capability().commands) {
    // Empty arguments are enough for every command to be admitted: only the name is checked at
    // this point.
    auto call = shell::admit(capability(), name, json::Value::object());
    ASSERT_TRUE(call) << name;
    EXPECT_EQ(call->kind, Kind::Command);
  }
  struct Case {
    const char* name;
    std::optional<Kind> kind;  // none: refused as unknown
  };
  // Names are compared exactly, so a capital letter or a trailing space makes a known command
  // unknown. The ungranted window operations get the same "not found" answer as a made-up name.
  const Case cases[] = {
      {"is_fullscreen", Kind::IsFullscreen},
      {"start_dragging", Kind::StartDragging},
      {"set_theme", Kind::SetTheme},
      {"Helix_snapshot", std::nullopt},
      {"helix_snapshot ", std::nullopt},
      {"nope_command", std::nullopt},
      {"", std::nullopt},
      // Window changes the page is not granted.
      {"close", std::nullopt},
      {"set_size", std::nullopt},
      {"set_fullscreen", std::nullopt},
      {"destroy", std::nullopt},
  };
  for (const auto& c : cases) {
    auto call = shell::admit(capability(), c.name, json::Value::object());
    if (c.kind) {
      // The three window operations are admitted with empty arguments too, including set_theme,
      // whose key is optional.
      ASSERT_TRUE(call) << c.name << ": " << call.error();
      EXPECT_EQ(call->kind, *c.kind) << c.name;
    } else {
      ASSERT_FALSE(call) << c.name;
      EXPECT_EQ(call.error(), std::string("Command ") + c.name + " not found");
    }
  }
}

TEST(ShellPageCalls, OpenUrlOpensOnlyTheTenLinks) {
  ASSERT_EQ(capability().links.size(), 10u);
  for (const auto& link : capability().links) {
    // The address must come back unchanged from the list, as it is the one that will be opened.
    auto call = shell::admit(capability(), "open_url", json::Value{{"url", link.url}});
    ASSERT_TRUE(call) << link.url;
    EXPECT_EQ(call->kind, Kind::OpenUrl);
    EXPECT_EQ(call->url, link.url);
  }
  // The same sites, other spellings, and other schemes are all refused.
  for (const char* url : {"https://dorvane.app/", "https://dorvane.app/privacy", "https://dorvane.app/privacy/?x=1",
                          "HTTPS://dorvane.app/privacy/", "http://dorvane.app/privacy/", "https://dorvane.app/privacy/ ",
                          "file:///etc/passwd", "javascript:alert(1)", ""}) {
    // The comparison is by exact text. A missing slash, a query, a capital scheme or a trailing
    // space is enough to refuse an address, and the error repeats what was asked for.
    auto call = shell::admit(capability(), "open_url", json::Value{{"url", url}});
    ASSERT_FALSE(call) << url;
    EXPECT_EQ(call.error(), std::string("Not allowed to open ") + url);
  }
  // A missing key and a value of the wrong type give different messages, and both name the
  // argument and the command.
  EXPECT_EQ(shell::admit(capability(), "open_url", json::Value::object()).error(),
            "invalid args `url` for command `open_url`: command open_url missing required key url");
  EXPECT_EQ(shell::admit(capability(), "open_url", json::Value{{"url", 3}}).error(),
            "invalid args `url` for command `open_url`: expected a string");
}

TEST(ShellPageCalls, SetThemeTakesLightDarkOrNothing) {
  // No key and an explicit null mean the same: the call is admitted and its theme stays empty.
  // That differs from a refused call, where there is no result to read.
  const std::pair<json::Value, std::optional<shell::Theme>> cases[] = {
      {json::Value::object(), std::nullopt},
      {json::Value{{"theme", nullptr}}, std::nullopt},
      {json::Value{{"theme", "light"}}, shell::Theme::Light},
      {json::Value{{"theme", "dark"}}, shell::Theme::Dark},
  };
  for (const auto& [args, theme] : cases) {
    auto call = shell::admit(capability(), "set_theme", args);
    ASSERT_TRUE(call) << args.dump();
    EXPECT_EQ(call->theme, theme) << args.dump();
  }
  // The names are case-sensitive, so "Dark" is refused like a number, with one message for both
  // that lists the accepted values.
  for (const json::Value& bad : {json::Value{{"theme", "Dark"}}, json::Value{{"theme", 1}}}) {
    auto call = shell::admit(capability(), "set_theme", bad);
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), "invalid args `theme` for command `set_theme`: expected \"light\", \"dark\" or null");
  }
}

TEST(ShellPageCalls, TheWindowShowsOnlyThePagesOwnOrigin) {
  const std::pair<const char*, bool> cases[] = {
      {"dorvane://localhost", true},
      {"dorvane://localhost/", true},
      {"dorvane://localhost/index.html", true},
      {"dorvane://localhost/licences/figtree.txt", true},
      {"dorvane://localhost.example/", false},
      {"dorvane://localhost@example/", false},
      {"dorvane://localhost:8080/", false},
      {"dorvane://other/", false},
      {"https://dorvane.app/", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(shell::is_page_address(uri), allowed) << uri;
}

}  // namespace
#endif
