// ctest-label: shell
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
TEST(ShellBridgeProtocol, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/bridge_protocol.hpp"

#include <gtest/gtest.h>

#include "shell/dirs.hpp"

namespace {

TEST(ShellBridgeProtocol, PageMessagesNeedANameAndObjectArguments) {
  // Arguments the command may not know, like "extra" here, are passed on and not dropped or
  // refused.
  auto m = shell::read_message(R"({"name":"viroziv_seek","args":{"fraction":0.5,"extra":[1]}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "viroziv_seek");
  EXPECT_EQ(m->args, (json::Value{{"fraction", 0.5}, {"extra", {1}}}));
  // The core sees the page's keys in the page's order.
  auto ordered = shell::read_message(R"({"name":"x","args":{"zeta":1,"alpha":2,"mid":{"b":1,"a":2}}})");
  ASSERT_TRUE(ordered);
  // The dumped text is compared because it shows the order of the keys, including those of the
  // nested object.
  EXPECT_EQ(json::dump(ordered->args), R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})");
  // Missing arguments and null both become an empty object, so a command can look up its keys
  // without first asking whether there are arguments.
  for (const char* text : {R"({"name":"helix_snapshot"})", R"({"name":"helix_snapshot","args":null})"}) {
    auto bare = shell::read_message(text);
    ASSERT_TRUE(bare) << text;
    EXPECT_EQ(bare->args, json::Value::object()) << text;
  }
  // In turn: no JSON at all, no object, no name, a name that isn't text, and arguments in a list.
  // Each fails as a value and none throws.
  for (const char* text : {"", "[]", R"({"args":{}})", R"({"name":3})", R"({"name":"x","args":[1]})"})
    EXPECT_FALSE(shell::read_message(text)) << text;
}

TEST(ShellBridgeProtocol, EveryReplyKindHasItsEnvelope) {
  using commands::Reply;
  EXPECT_EQ(shell::reply_envelope(Reply::json(json::Value{{"phase", "searching"}})),
            R"({"ok":true,"value":{"phase":"searching"}})");
  // A null result keeps its "value" key, so the envelope has the same shape as for other JSON
  // replies.
  EXPECT_EQ(shell::reply_envelope(Reply::json(nullptr)), R"({"ok":true,"value":null})");
  // Bytes have their own key and travel as base64: 0, 1, 2 give "AAEC", and 254, 255 give "/v8"
  // with one sign of padding. An empty body gives an empty string, not a missing key.
  EXPECT_EQ(shell::reply_envelope(Reply::raw({0, 1, 2, 254, 255})), R"({"ok":true,"bytes":"AAEC/v8="})");
  EXPECT_EQ(shell::reply_envelope(Reply::raw({})), R"({"ok":true,"bytes":""})");
  EXPECT_EQ(shell::reply_envelope(Reply::reject(json::Value{{"code", "notConnected"},
                                                            {"message", "Not connected to a Viroziv."}})),
            R"({"ok":false,"error":{"code":"notConnected","message":"Not connected to a Viroziv."}})");
  // A rejection made from text becomes a JSON string under "error", where the one above stays an
  // object. The reader of the envelope has to expect both.
  EXPECT_EQ(shell::reply_envelope(Reply::reject_text("Command x not found")),
            R"({"ok":false,"error":"Command x not found"})");
  EXPECT_EQ(shell::reply_envelope(Reply::reject_text("say \"hi\"\n")), R"({"ok":false,"error":"say \"hi\"\n"})");
  // A reply written as text goes in as it is, never read back.
  EXPECT_EQ(shell::reply_envelope(Reply::json_text(R"({"zeta":1,"alpha":{"b":[],"a":null}})")),
            R"({"ok":true,"value":{"zeta":1,"alpha":{"b":[],"a":null}}})");
  EXPECT_EQ(shell::reply_envelope(Reply::json(json::Value{{"zeta", 1}, {"alpha", 2}})),
            R"({"ok":true,"value":{"zeta":1,"alpha":2}})");
}

TEST(ShellBridgeProtocol, EventScriptsCarryThePayloadTextAsAString) {
  // The script first asks whether the page's function exists, so an event sent too early does
  // nothing. Backslashes in the payload are doubled, turning \n into \\n, so the page gets back
  // the JSON text exactly. Inside a string "__proto__" is only text, whereas in an object literal
  // it would set the prototype.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"phase":"searching"})",
       R"js(window.__dorvaneEmit && window.__dorvaneEmit("helix:state", '{"phase":"searching"}');)js"},
      // In single quotes only apostrophes, backslashes and control characters
      // are escaped; a line separator is plain text in a script's string.
      {R"({"__proto__":"own","t":"a\"b\\c\n it's","u":")" "\xe2\x80\xa8" R"("})",
       R"js(window.__dorvaneEmit && window.__dorvaneEmit("helix:state", '{"__proto__":"own","t":"a\\"b\\\\c\\n it\'s","u":")js" "\xe2\x80\xa8" R"js("}');)js"},
      {std::string("\x01\n\x1f", 3), R"js(window.__dorvaneEmit && window.__dorvaneEmit("helix:state", '\u0001\u000a\u001f');)js"},
      {"", R"js(window.__dorvaneEmit && window.__dorvaneEmit("helix:state", '');)js"},
  };
  for (const auto& [payload, script] : cases) EXPECT_EQ(shell::event_script("helix:state", payload), script);
}

TEST(ShellBridgeProtocol, Base64CoversEveryTailLength) {
  // One byte left over gives two padding signs, two give one, and three give none. The last row
  // reaches the two signs outside letters and digits: fb ff bf splits into 62, 63, 62, 63, which
  // is "+/+/".
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg=="}, {{0xfb, 0xff, 0xbf}, "+/+/"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(shell::base64(bytes), text);
}

TEST(ShellBridgeProtocol, AppFoldersFollowXdgAndIgnoreRelativeValues) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> data, cache, log;
  };
  // Each XDG variable replaces only its own folder. A relative or empty value counts as unset and
  // falls back to HOME. Without HOME there is no result at all, even where XDG_DATA_HOME is
  // usable.
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/id", "/home/u/.cache/id", "/home/u/.local/state/id"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_STATE_HOME", "/s"}},
       "/d/id", "/c/id", "/s/id"},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel/d"}, {"XDG_STATE_HOME", ""}},
       "/home/u/.local/share/id", "/home/u/.cache/id", "/home/u/.local/state/id"},
      {{{"XDG_DATA_HOME", "/d"}}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The lookup is passed in, so the test doesn't touch the real environment. Like getenv it
    // returns null for an unset name, and its pointers stay valid because the case outlives the
    // call.
    auto dirs = shell::app_dirs("id", [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // The number of results is settled before the values are read, so a missing result is a
    // failure here and not a bad dereference below.
    ASSERT_EQ(dirs.has_value(), c.data.has_value());
    if (!dirs) continue;
    EXPECT_EQ(dirs->data, *c.data);
    EXPECT_EQ(dirs->cache, *c.cache);
    EXPECT_EQ(dirs->log, *c.log);
  }
}

}  // namespace
#endif
