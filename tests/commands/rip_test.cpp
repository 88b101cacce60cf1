// ctest-label: rip
// Starting a rip and reading the unit's disc matches, through the dispatcher,
// against a fake B-series unit on loopback.
#include <gtest/gtest.h>

#include <regex>

#include "kit/command_rig.hpp"
#include "kit/parsed.hpp"
#include "logging/log.hpp"

namespace {

using commands::Reply;
using kit::CommandRig;
using kit::FakeUnit;
using kit::polls_after;

// A target from the unit's log has to go through without_time_stamp before it can equal this,
// since the real request ends in a time stamp. The spelling is fixed: the first test learns its
// unit as `b2gci.fcgi` and still expects the upload at this address.
const char* const NEW_RIP = "/b2cgi.fcgi?newRip";

// The upload as the unit got it: the one POST to the newRip address.
std::optional<kit::Request> upload(const FakeUnit& unit) {
  // The first match wins and the method is not looked at, so a test that cares about POST checks
  // it on the result.
  for (const auto& r : unit.requests())
    if (kit::without_time_stamp(r.target) == NEW_RIP) return r;
  // An empty result lets the caller assert that an upload was sent before looking inside it.
  return std::nullopt;
}

TEST(Rip, UploadsCleanedNamesToTheFixedEndpoint) {
  FakeUnit unit;
  unit.be_b_series("b2gci.fcgi");  // learned under the other spelling
  unit.route(NEW_RIP, kit::Reply::text("{}"));
  CommandRig c(unit.addr());
  Reply r;
  EXPECT_EQ(polls_after(c, unit, "viroziv_rip",
                        R"({"rip":{"artist":" Ana\u00a0Lu ","album":"Caf\u00e9 \u2014 Live","art":null,
                            "tracks":["\u201cOne\u201d","","\t"]}})",
                        &r),
            1u);
  ASSERT_EQ(r.kind, Reply::Kind::Json) << r.text << json::dump(r.value);
  EXPECT_EQ(json::dump(r.value), R"({"withNames":true})");

  const auto sent = upload(unit);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  EXPECT_TRUE(std::regex_match(sent->target, std::regex(R"(/b2cgi\.fcgi\?newRip&time=\d+)"))) << sent->target;
  // Multipart delimiters are the boundary with two more dashes in front, so the four dashes here
  // become six in the body, and the closing one has two more at its end.
  EXPECT_EQ(sent->header("Content-Type"), "multipart/form-data; boundary=----DorvaneRipBoundary");
  // The cleaning, traced: the no-break space in the artist becomes a plain space and the outer
  // spaces go, giving `Ana Lu`; the long dash becomes a hyphen while the accented letter stays;
  // null art becomes an empty string; curly quotes become straight ones. The empty and tab-only
  // tracks are named by their place counted from 1, hence `Track 2` and `Track 3`.
  EXPECT_EQ(sent->body,
            "------DorvaneRipBoundary\r\n"
            "Content-Disposition: form-data; name=\"rip\"\r\n"
            "\r\n"
            "{\"artist\":\"Ana Lu\",\"album\":\"Caf\u00e9 - Live\",\"art\":\"\","
            "\"tracks\":[\"\\\"One\\\"\",\"Track 2\",\"Track 3\"]}\r\n"
            "------DorvaneRipBoundary--\r\n");
}

TEST(Rip, RefusalsInOrderSendNothingAndWakeOnce) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  std::string hundred = "[";
  // The first name has no comma, so each later one takes exactly the four characters `,"t"`. The
  // cut to 99 names further down relies on that.
  for (int i = 0; i < 100; ++i) hundred += i == 0 ? "\"t\"" : ",\"t\"";
  hundred += "]";
  struct Case {
    std::string args;
    const char* message;
  };
  // The first artist holds just a no-break space and a zero-width space, which count as nothing
  // after cleaning. That case also has no tracks, yet the answer is about the names, so the names
  // are checked before the track count.
  const Case cases[] = {
      {R"({"rip":{"artist":"\u00a0\u200b","album":"B","tracks":[]}})", "A rip needs an artist and an album name."},
      {R"({"rip":{"artist":"A","album":" ","tracks":["t"]}})", "A rip needs an artist and an album name."},
      {R"({"rip":{"artist":"A","album":"B","tracks":[]}})", "A rip needs one name for each track on the disc."},
      {R"({"rip":{"artist":"A","album":"B","tracks":)" + hundred + "}}",
       "A rip needs one name for each track on the disc."},
  };
  for (const auto& k : cases) {
    // Clearing the log keeps the previous case's requests out of the check that nothing was sent.
    unit.clear_log();
    Reply r;
    EXPECT_EQ(polls_after(c, unit, "viroziv_rip", k.args.c_str(), &r), 1u) << k.args;
    ASSERT_EQ(r.kind, Reply::Kind::Rejection);
    EXPECT_EQ(json::dump(r.value), json::dump(json::Value{{"code", "invalid"}, {"message", k.message}}));
    EXPECT_EQ(kit::commands_sent(unit), std::vector<std::string>{}) << k.args;
  }
  // 99 names go.
  std::string ninety_nine = hundred.substr(0, hundred.size() - 5) + "]";
  // The five characters cut off are `,"t"]`, and the bracket is then put back. With 100 names
  // refused above and 99 accepted here, the limit is held from both sides.
  const Reply ok = c.call("viroziv_rip", (R"({"rip":{"artist":"A","album":"B","tracks":)" + ninety_nine + "}}").c_str());
  EXPECT_EQ(json::dump(ok.value), R"({"withNames":true})");

  // A bad argument is the bridge's and wakes nothing.
  Reply bad;
  EXPECT_EQ(polls_after(c, unit, "viroziv_rip", R"({"rip":["A","B",[]]})", &bad), 0u);
  // A rip may be an object or a list in the order artist, album, art, tracks, index. A list of
  // four passes in other tests because the index may be left out; three are too few.
  EXPECT_EQ(bad.text,
            "invalid args `rip` for command `viroziv_rip`: invalid length 3, expected struct RipRequest with 5 elements");
}

TEST(Rip, AHelixIsRefusedAndWoken) {
  // Without be_b_series the fake unit answers as a Helix.
  FakeUnit unit;
  CommandRig c(unit.addr());
  Reply r;
  EXPECT_EQ(polls_after(c, unit, "viroziv_rip", R"({"rip":["A","B",null,["t"]]})", &r), 1u);
  EXPECT_EQ(json::dump(r.value), R"({"code":"invalid","message":"The Helix doesn't do that."})");
  EXPECT_EQ(kit::commands_sent(unit), std::vector<std::string>{});
}

TEST(Rip, NotConnected) {
  CommandRig c(std::nullopt);
  for (const char* name : {"viroziv_rip", "viroziv_cd_matches"}) {
    const Reply r = c.call(name, R"({"rip":["A","B",null,["t"]]})");
    EXPECT_EQ(json::dump(r.value), R"({"code":"notConnected","message":"Not connected to a Viroziv."})") << name;
  }
}

TEST(Rip, ARefusedUploadFallsBackToTheUnitsMatchOnlyWithAnIndex) {
  FakeUnit unit;
  unit.be_b_series("b2gci.fcgi");
  unit.route(NEW_RIP, kit::Reply::status_only(404));
  CommandRig c(unit.addr());
  {
    logging::Capture log;
    Reply r;
    EXPECT_EQ(polls_after(c, unit, "viroziv_rip", R"({"rip":["A","B",null,["t"],2]})", &r), 1u);
    EXPECT_EQ(json::dump(r.value), R"({"withNames":false})");
    const auto lines = log.lines("dorvane_lib::helix::client");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, logging::Level::Info);
    EXPECT_EQ(lines[0].message, "The unit refused newRip (HTTP 404); ripping lookup match 2 instead.");
    const auto sent = kit::commands_sent(unit);
    ASSERT_EQ(sent.size(), 2u);
    // The fall-back uses the spelling the unit was learned under, unlike the upload before it,
    // which went to the fixed address.
    EXPECT_EQ(kit::without_time_stamp(sent[1]), "/b2gci.fcgi?rip&index=2");
    EXPECT_TRUE(kit::time_stamp(sent[1]));
  }
  unit.clear_log();
  const Reply none = c.call("viroziv_rip", R"({"rip":["A","B",null,["t"]]})");
  // With no index there is no match to fall back to, so the upload's own 404 becomes the reply and
  // no second command goes out.
  EXPECT_EQ(json::dump(none.value), R"({"code":"http","message":"The Viroziv answered with an error (HTTP 404)."})");
  EXPECT_EQ(kit::commands_sent(unit).size(), 1u);

  // A failed fall-back is the reply.
  unit.route("/b2gci.fcgi?rip&index=1", kit::Reply::status_only(500));
  // The upload fails with 404 and the fall-back with 500, so the code in the message shows which
  // failure is passed on.
  const Reply both = c.call("viroziv_rip", R"({"rip":{"artist":"A","album":"B","tracks":["t"],"index":1}})");
  EXPECT_EQ(both.value["code"], "http");
  EXPECT_EQ(both.value["message"], "The Viroziv answered with an error (HTTP 500).");
}

TEST(Rip, AnUploadThatTimesOutHasNoFallBackAndNoRetry) {
  FakeUnit unit;
  unit.be_b_series();
  unit.route(NEW_RIP, kit::Reply::silence());
  auto settings = kit::quick_client();
  settings.command_timeout = std::chrono::milliseconds(300);
  CommandRig c(unit.addr(), settings);
  // Index 2 is given, so a fall-back would be possible; the time-out alone rules it out. Unlike a
  // 404, silence does not tell whether the unit has started the rip.
  const Reply r = c.call("viroziv_rip", R"({"rip":["A","B",null,["t"],2]})");
  EXPECT_EQ(r.value["code"], "timeout");
  EXPECT_EQ(kit::commands_sent(unit).size(), 1u);
}

TEST(CdMatches, PassTheUnitsAnswerThrough) {
  FakeUnit unit;
  unit.be_b_series();
  CommandRig c(unit.addr());
  // A number, a list and a nested object show that the answer's shape is not judged, only that it
  // is JSON.
  for (const char* answer : {"42", "[1]", R"({"a":1,"z":[{"b":null}],"c":"\u00e9"})"}) {
    unit.route("/b2cgi.fcgi?getCDDB", kit::Reply::text(answer));
    Reply r;
    EXPECT_EQ(polls_after(c, unit, "viroziv_cd_matches", "{}", &r), 0u);
    ASSERT_EQ(r.kind, Reply::Kind::Json);
    // Both sides are parsed and dumped the same way, so escapes and spacing in the unit's text
    // make no difference.
    EXPECT_EQ(json::dump(r.value), json::dump(kit::parsed(answer)));
  }
  unit.route("/b2cgi.fcgi?getCDDB", kit::Reply::text("<html>"));
  EXPECT_EQ(c.call("viroziv_cd_matches").value["code"], "badReply");

  FakeUnit helix;
  CommandRig h(helix.addr());
  EXPECT_EQ(h.call("viroziv_cd_matches").value["message"], "The Helix doesn't do that.");
}

}  // namespace
