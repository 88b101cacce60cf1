// ctest-label: commands
// The playback and zone commands through the dispatcher, against a session
// connected to a fake unit on loopback.
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/session/helix_units.hpp"
#include "helix/session/session.hpp"
#include "kit/fake_unit.hpp"
#include "kit/hello_responder.hpp"
#include "kit/command_rig.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;
using commands::Reply;
using helix::session::Phase;
using helix::session::Session;
using kit::FakeUnit;
using namespace std::chrono_literals;

using Connected = kit::CommandRig;
using kit::last_command;
using kit::polls_after;

// A Helix that takes every command.
void accept_commands(FakeUnit& unit) {
  // Covers only targets without a route of their own: a route set later for one exact target still
  // wins, as the HTTP 500 case below relies on.
  unit.fallback([](const kit::Request&) { return kit::Reply::text("OK"); });
}

TEST(HelixPlayback, HelixRequests) {
  FakeUnit unit;
  accept_commands(unit);
  Connected c(unit.addr());
  struct Case {
    const char* name;
    const char* args;
    const char* target;
  };
  // The volume is brought into 1 to 100, so 0 is sent as 1 and 250 as 100, while 42 passes
  // unchanged. The zone name keeps its outer blanks, each sent as %20.
  const Case cases[] = {
      {"helix_set_volume", R"({"volume":0})", "/setVolume?volume=1"},
      {"helix_set_volume", R"({"volume":250})", "/setVolume?volume=100"},
      {"helix_set_volume", R"({"volume":42})", "/setVolume?volume=42"},
      {"helix_press", R"({"key":"eject"})", "/Event?key=eject"},
      {"helix_set_snippet", R"({"seconds":4})", "/Event?duration=4"},
      {"helix_pick_zone", R"({"zone":" Kitchen "})", "/pickZone?zone=%20Kitchen%20"},
  };
  for (const auto& k : cases) {
    Reply r;
    // Exactly one status poll has to follow each command, the one its wake-up brings. The helper
    // hands the command's reply back through the pointer.
    EXPECT_EQ(polls_after(c, unit, k.name, k.args, &r), 1u) << k.name << k.args;
    EXPECT_EQ(r.kind, Reply::Kind::Json) << k.name << k.args << json::dump(r.value);
    EXPECT_EQ(last_command(unit), k.target) << k.name << k.args;
  }
}

TEST(HelixPlayback, RefusalsStillWakeOnceTheUnitWasGiven) {
  FakeUnit unit;
  accept_commands(unit);
  Connected c(unit.addr());
  struct Case {
    const char* name;
    const char* args;
    const char* message;
  };
  // Both values are well formed and get past argument parsing, then the command itself refuses
  // them. A zone of blanks counts as none, although blanks around a name are kept.
  const Case cases[] = {
      {"helix_set_snippet", R"({"seconds":3})", "Snippet duration must be 2, 4 or 8 seconds, not 3."},
      {"helix_pick_zone", R"({"zone":"  "})", "Choose a zone."},
  };
  for (const auto& k : cases) {
    // Without this, last_command could still find the request of an earlier case.
    unit.clear_log();
    Reply r;
    EXPECT_EQ(polls_after(c, unit, k.name, k.args, &r), 1u) << k.name;
    ASSERT_EQ(r.kind, Reply::Kind::Rejection);
    EXPECT_EQ(r.value["code"], "invalid");
    EXPECT_EQ(r.value["message"], k.message);
    EXPECT_EQ(last_command(unit), "") << "no request for " << k.name;
  }
  // A failed request after the unit was given wakes too.
  unit.route("/setVolume?volume=9", kit::Reply::status_only(500));
  Reply r;
  EXPECT_EQ(polls_after(c, unit, "helix_set_volume", R"({"volume":9})", &r), 1u);
  EXPECT_EQ(r.value["code"], "http");
}

TEST(HelixPlayback, BridgeRejectionsAndNonWakingCommandsDoNotWake) {
  FakeUnit unit;
  Connected c(unit.addr());
  struct Case {
    const char* name;
    const char* args;
    const char* text;
  };
  // The volume must first fit in 0 to 255. 300 and -1 fall outside and are rejected here, while
  // 250 fits and reaches the command, which lowers it to 100. 2.5 fails by its type, not its
  // range.
  const Case cases[] = {
      {"helix_set_volume", R"({"volume":300})",
       "invalid args `volume` for command `helix_set_volume`: invalid value: integer `300`, expected u8"},
      {"helix_set_volume", R"({"volume":-1})",
       "invalid args `volume` for command `helix_set_volume`: invalid value: integer `-1`, expected u8"},
      {"helix_set_volume", R"({"volume":2.5})",
       "invalid args `volume` for command `helix_set_volume`: invalid type: floating point `2.5`, expected u8"},
      {"helix_press", R"({})",
       "invalid args `key` for command `helix_press`: command helix_press missing required key key"},
  };
  for (const auto& k : cases) {
    Reply r;
    // These fail before the command has been given the unit, so no poll follows, unlike the
    // refusals in the test above.
    EXPECT_EQ(polls_after(c, unit, k.name, k.args, &r), 0u) << k.args;
    // Argument errors come as plain text in r.text, not as an object with code and message.
    EXPECT_EQ(r.kind, Reply::Kind::TextRejection);
    EXPECT_EQ(r.text, k.text);
  }
  // These two only read, so they succeed or fail without waking the session.
  EXPECT_EQ(polls_after(c, unit, "helix_snapshot", "{}"), 0u);
  EXPECT_EQ(polls_after(c, unit, "helix_hello", "{}"), 0u);
}

TEST(HelixPlayback, NotConnected) {
  Connected c(std::nullopt);
  for (const char* name : {"helix_press", "helix_set_volume", "helix_set_snippet",
                           "helix_pick_zone", "helix_hello"}) {
    // One argument object holds a valid value for every command in the list, so none can fail on a
    // missing key before the connection is checked.
    const Reply r = c.call(name, R"({"key":"play","volume":1,"seconds":2,"zone":"x"})");
    ASSERT_EQ(r.kind, Reply::Kind::Rejection) << name;
    EXPECT_EQ(json::dump(r.value), R"({"code":"notConnected","message":"Not connected to a Viroziv."})");
  }
}

TEST(HelixPlayback, BSeriesVolumeKeysAndRooms) {
  FakeUnit unit;
  // The family and the rooms have to be set before the rig connects, because the protocol is found
  // while connecting.
  unit.be_b_series("b2cgi.fcgi");
  unit.set_sonos(*json::parse(R"(["Kitchen","Den"])"));
  Connected c(unit.addr());
  ASSERT_EQ(c.client->protocol(unit.addr()), "b2cgi.fcgi");

  EXPECT_EQ(c.call("helix_set_volume", R"({"volume":0})").kind, Reply::Kind::Json);
  // Volume 0 is sent as it is here, not raised to 1 as for the other family. The time stamp
  // changes from call to call and is cut off before comparing.
  EXPECT_EQ(kit::without_time_stamp(last_command(unit)), "/b2cgi.fcgi?vol0&sonos=0");

  EXPECT_EQ(c.call("helix_pick_zone", R"({"zone":"Den"})").kind, Reply::Kind::Json);
  // Outputs count from 1 in the order of the room list, so "Den" is 2. Output 0 is the unit's own
  // speakers.
  EXPECT_EQ(c.client->output(unit.addr()), 2u);
  EXPECT_EQ(c.call("helix_set_volume", R"({"volume":250})").kind, Reply::Kind::Json);
  // Later volume commands follow the picked output: 250 is lowered to 100 and goes to sonos=2
  // instead of 0.
  EXPECT_EQ(kit::without_time_stamp(last_command(unit)), "/b2cgi.fcgi?vol100&sonos=2");

  // Names are matched with their case, so the lower-case spelling finds nothing while the next
  // call succeeds.
  const Reply none = c.call("helix_pick_zone", R"({"zone":"viroziv speakers"})");
  EXPECT_EQ(none.value["message"], "There's no \"viroziv speakers\" to play to.");
  EXPECT_EQ(c.call("helix_pick_zone", R"({"zone":"Viroziv speakers"})").kind, Reply::Kind::Json);
  EXPECT_EQ(c.client->output(unit.addr()), 0u);

  // The family is checked before the value.
  const Reply snippet = c.call("helix_set_snippet", R"({"seconds":3})");
  EXPECT_EQ(snippet.value["message"], "Dorvane can't do that on this Viroziv yet.");
}

TEST(HelixPlayback, ABSeriesStatusThatFailsIsTheReplyAndStillWakes) {
  FakeUnit unit;
  unit.be_b_series("b2cgi.fcgi");
  unit.set_sonos(*json::parse(R"(["Kitchen","Den"])"));
  Connected c(unit.addr());
  // The rig has to be connected before the failing route goes in, or the connection's own status
  // read would use up the 503.
  ASSERT_TRUE(c.connected());
  // The command's own status read fails; the poll its wake-up brings does not.
  unit.route_sequence("/b2cgi.fcgi?status",
                      {kit::Reply::status_only(503), kit::Reply::json(unit.b_series_status())});
  Reply r;
  // Its own status read, then the wake-up's poll.
  EXPECT_EQ(polls_after(c, unit, "helix_pick_zone", R"({"zone":"Den"})", &r), 2u);
  ASSERT_EQ(r.kind, Reply::Kind::Rejection);
  EXPECT_EQ(json::dump(r.value), R"({"code":"http","message":"The Viroziv answered with an error (HTTP 503)."})");
  // The failed read leaves the output where it was.
  EXPECT_EQ(c.client->output(unit.addr()), 0u);
}

TEST(HelixConnect, ProbesAdoptsOrSaysWhy) {
  Connected c(std::nullopt);
  const Reply empty = c.call("helix_connect", R"({"address":"  "})");
  EXPECT_EQ(json::dump(empty.value),
            R"({"code":"invalid","message":"enter the Helix's address, for example 192.168.1.50"})");

  kit::RefusingPort closed;
  const auto start = std::chrono::steady_clock::now();
  const Reply refused = c.call("helix_connect", (R"({"address":")" + closed.addr().fmt() + "\"}").c_str());
  // The bound is 10 ms under the nominal gap, to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 240ms);  // two probes, 250 ms apart
  EXPECT_EQ(json::dump(refused.value), R"({"code":"unreachable","message":"The Viroziv did not answer."})");

  FakeUnit web;
  web.be_web_server();
  const Reply notunit = c.call("helix_connect", (R"({"address":")" + web.addr().fmt() + "\"}").c_str());
  EXPECT_EQ(notunit.value["message"], "Whatever answered at " + web.addr().fmt() + " isn't a Viroziv.");
  // The probe gives up on a web server after three requests, and its message names the address.
  EXPECT_EQ(web.request_count(), 3u);

  FakeUnit unit;
  // A pasted URL is accepted: the scheme and the "/x" are dropped and the address with its port is
  // left.
  const Reply ok = c.call("helix_connect", (R"({"address":"http://)" + unit.addr().fmt() + "/x\"}").c_str());
  EXPECT_EQ(ok.kind, Reply::Kind::Json);
  // The reply may come before the session has taken the unit over, so this waits up to 2 s.
  EXPECT_TRUE(kit::eventually([&] { return c.session->snapshot().device == unit.addr(); }, 2s));
}

TEST(HelixHello, AsksTheConnectedUnit) {
  // A unit of its own loopback address, answering Hello on the real port.
  FakeUnit unit(FakeUnit::Options{.host = "127.0.0.77"});
  // The answer has outer blanks, a line break and quotes, to show that the ends are trimmed and
  // the inner quotes kept.
  kit::HelloResponder hello({.answer = " Viroziv \"Den\"\n"}, "127.0.0.77", 1956);
  Connected c(unit.addr());
  {
    logging::Capture log;
    const Reply r = c.call("helix_hello");
    EXPECT_EQ(r.value, "Viroziv \"Den\"");
    const auto lines = log.lines("dorvane_lib::commands");
    ASSERT_EQ(lines.size(), 1u);
    // The log shows the trimmed answer with its quotes escaped.
    EXPECT_EQ(lines[0].message, "The unit answered Hello: Some(\"Viroziv \\\"Den\\\"\")");
  }
}

TEST(HelixHello, SilenceIsNull) {
  // Nothing answers Hello at this address, and it differs from the one in the test above, so that
  // responder can't answer for it.
  FakeUnit unit(FakeUnit::Options{.host = "127.0.0.78"});
  Connected c(unit.addr());
  logging::Capture log;
  const Reply r = c.call("helix_hello");
  EXPECT_EQ(r.kind, Reply::Kind::Json);
  // Silence is a successful reply holding null, not a rejection.
  EXPECT_TRUE(r.value.is_null());
  const auto lines = log.lines("dorvane_lib::commands");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "The unit answered Hello: None");
}

}  // namespace
