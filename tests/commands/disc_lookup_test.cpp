// ctest-label: lookup
// The disc lookup through the dispatcher: a fake B-series unit, and fake
// MusicBrainz and Cover Art Archive servers on loopback.
#include <gtest/gtest.h>

#include <regex>

#include "kit/command_rig.hpp"
#include "kit/parsed.hpp"
#include "logging/log.hpp"
#include "musicbrainz/client.hpp"
#include "musicbrainz/golden.hpp"
#include "outside/http.hpp"

namespace {

using commands::Reply;
using kit::CommandRig;
using kit::FakeUnit;

// Runs viroziv_disc_lookup from end to end: the disc id comes from the unit's status or, failing
// that, from its getDiscid answer, MusicBrainz is asked for that disc, and covers are checked at
// the archive with HEAD requests. Lookup holds the three fake servers and the settings that point
// at them; a test scripts routes first and then calls. Failures of the outside services still give
// a list, empty or without covers, while failures of the unit come back as rejections.
const std::string LOOKUP_TARGET =
    std::string("/ws/2/discid/") + golden::DISC_ID + "?inc=recordings+artist-credits&fmt=json";

std::string base(const FakeUnit& server) { return "http://" + server.addr().fmt(); }

// A connected B-series unit whose status names the golden disc, and the two
// outside services.
struct Lookup {
  Lookup() {
    unit.be_b_series();
    json::Value status = FakeUnit::default_b_series_status();
    // The blanks around the id must be trimmed, or the lookup would miss the exact target in
    // LOOKUP_TARGET.
    status["discid"] = std::string(" ") + golden::DISC_ID + " ";
    unit.set_b_series_status(status);
    brainz.be_web_server();
    archive.be_web_server();
    settings.web_service = base(brainz);
    settings.cover_archive = base(archive);
    settings.timeout = std::chrono::milliseconds(2000);
    rig.emplace(unit.addr());  // once the unit is a B-series one
  }
  // The layer's thread lets go of the rig's executor only after it has
  // posted a completion, so it stops before the rig's runtime goes.
  ~Lookup() { http->stop(); }

  // The settings are copied into the context on each call, so a test can still change them after
  // the fixture is built.
  Reply call() {
    rig->context.outside = http;
    rig->context.musicbrainz = std::make_shared<musicbrainz::Settings>(settings);
    return rig->call("viroziv_disc_lookup");
  }

  // Counts lookups of whatever disc id, since some tests use one other than the golden disc's.
  std::size_t lookups() const {
    std::size_t n = 0;
    for (const auto& t : brainz.targets())
      if (t.starts_with("/ws/2/discid/")) ++n;
    return n;
  }

  FakeUnit unit;
  FakeUnit brainz;
  FakeUnit archive;
  musicbrainz::Settings settings;
  std::shared_ptr<outside::Http> http = std::make_shared<outside::Http>();
  // Optional because a plain member would connect before the constructor's body had set the unit
  // up. As the last member it is destroyed first, while the servers it talks to still exist.
  std::optional<CommandRig> rig;
};

TEST(DiscLookup, AsksMusicBrainzAndChecksTheCovers) {
  Lookup l;
  l.brainz.route(LOOKUP_TARGET, kit::Reply::text(golden::ANSWER));
  FakeUnit pictures;
  pictures.be_web_server();
  auto picture = kit::Reply::text("");
  picture.headers = {{"Content-Type", "image/jpeg"}};
  pictures.route("/front.jpg", picture);
  l.archive.route("/release/11111111-2222-3333-4444-55555555aaaa/front-500",
                  kit::Reply::redirect(base(pictures) + "/front.jpg", 307));
  auto capital = kit::Reply::text("");
  // The content type is compared with regard to case, so this one does not count as a picture and
  // the second match gets no cover.
  capital.headers = {{"Content-Type", "Image/jpeg"}};
  l.archive.route("/release/22222222-2222-3333-4444-55555555bbbb/front-500", capital);

  const Reply r = l.call();
  ASSERT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
  json::Value expected = kit::parsed(golden::MATCHES);
  // The cover is the address where the redirect ended, not the archive's own.
  expected[0]["cover"] = base(pictures) + "/front.jpg";
  expected[1]["cover"] = nullptr;
  expected[3]["cover"] = nullptr;
  EXPECT_EQ(json::dump(r.value), json::dump(expected));

  // The status named the disc: the unit was not asked for it.
  for (const auto& t : kit::commands_sent(l.unit)) EXPECT_FALSE(t.find("getDiscid") != std::string::npos) << t;
  const auto asked = l.brainz.requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "GET");
  EXPECT_EQ(asked[0].target, LOOKUP_TARGET);
  EXPECT_EQ(asked[0].header("Accept"), "application/json");
  EXPECT_EQ(asked[0].header("User-Agent"), "Dorvane/1.0.0-beta.5 ( https://dorvane.app )");
  // Two HEADs: "../x" is no release id and front:false asks nothing.
  const auto checks = l.archive.requests();
  ASSERT_EQ(checks.size(), 2u);
  for (const auto& c : checks) {
    EXPECT_EQ(c.method, "HEAD");
    EXPECT_NE(c.header("Accept"), "application/json");  // only the client's own default
  }
  // The one request here is the followed redirect.
  EXPECT_EQ(pictures.requests().size(), 1u);
}

TEST(DiscLookup, FailuresOfTheServiceAreAnEmptyListAndOneLine) {
  struct Case {
    std::function<void(Lookup&)> arrange;
    const char* line;  // none: nothing logged
  };
  kit::RefusingPort closed;
  // A 404 means that MusicBrainz doesn't know the disc. That is an ordinary answer, so it gives
  // the empty list without a warning; the other four rows are failures and log one line each.
  const Case cases[] = {
      {[](Lookup& l) { l.brainz.route(LOOKUP_TARGET, kit::Reply::status_only(503)); },
       "Looking the disc up on MusicBrainz failed: MusicBrainz answered with an error (HTTP 503)."},
      {[&](Lookup& l) { l.settings.web_service = "http://" + closed.addr().fmt(); },
       "Looking the disc up on MusicBrainz failed: MusicBrainz didn't answer."},
      {[](Lookup& l) { l.brainz.route(LOOKUP_TARGET, kit::Reply::text("<html>")); },
       "Looking the disc up on MusicBrainz failed: MusicBrainz sent a reply Dorvane couldn't read."},
      {[](Lookup& l) {
         // The golden answer is longer than 100 bytes, so it goes over the cap and is reported
         // like a reply that can't be parsed.
         l.settings.body_cap = 100;
         l.brainz.route(LOOKUP_TARGET, kit::Reply::text(golden::ANSWER));
       },
       "Looking the disc up on MusicBrainz failed: MusicBrainz sent a reply Dorvane couldn't read."},
      {[](Lookup& l) { l.brainz.route(LOOKUP_TARGET, kit::Reply::status_only(404)); }, nullptr},
  };
  for (const auto& k : cases) {
    Lookup l;
    k.arrange(l);
    logging::Capture log;
    const Reply r = l.call();
    ASSERT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
    EXPECT_EQ(json::dump(r.value), "[]");
    const auto lines = log.lines("dorvane_lib::commands");
    if (k.line) {
      ASSERT_EQ(lines.size(), 1u) << k.line;
      EXPECT_EQ(lines[0].level, logging::Level::Warn);
      EXPECT_EQ(lines[0].message, k.line);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_TRUE(l.archive.requests().empty());
  }
}

TEST(DiscLookup, TheUnitNamesTheDiscWhenTheStatusDoesNot) {
  struct Case {
    // A number, as in the first row, or a text of blanks counts as no id, and the unit is asked.
    json::Value discid;  // in the status; null leaves it out
    const char* answer;  // the unit's "getDiscid" answer
    bool asks_brainz;
  };
  // The unit's answer may come in quotes and with blanks inside them; both are taken off. What is
  // left must be of a fitting length, with 9 characters too short and 41 too long, and made of
  // allowed characters: letters, digits, underscore, hyphen and dot pass, a plus does not. An
  // answer that fails this means no disc, not an error.
  const Case cases[] = {
      {12345, R"(" abcDEF123456789_-. ")", true},
      {"   ", "abcDEF123456789_-.", true},
      {nullptr, "\"\" ", false},
      {nullptr, "abcdefghi", false},                                   // 9 characters
      {nullptr, "abcdefghijabcdefghijabcdefghijabcdefghijx", false},  // 41
      {nullptr, "abcdefghij+", false},
  };
  for (const auto& k : cases) {
    Lookup l;
    json::Value status = FakeUnit::default_b_series_status();
    if (!k.discid.is_null()) status["discid"] = k.discid;
    l.unit.set_b_series_status(status);
    l.unit.route("/b2cgi.fcgi?getDiscid", kit::Reply::text(k.answer));
    // With a 404 for the lookup, good and bad ids alike give an empty list and no log line, so the
    // number of lookups is what tells them apart.
    l.brainz.route(LOOKUP_TARGET, kit::Reply::status_only(404));
    logging::Capture log;
    const Reply r = l.call();
    EXPECT_EQ(json::dump(r.value), "[]") << k.answer;
    EXPECT_EQ(l.lookups(), k.asks_brainz ? 1u : 0u) << k.answer;
    EXPECT_TRUE(log.lines("dorvane_lib::commands").empty());
    ASSERT_FALSE(kit::commands_sent(l.unit).empty());
    EXPECT_EQ(kit::without_time_stamp(kit::commands_sent(l.unit).back()), "/b2cgi.fcgi?getDiscid");
  }
}

TEST(DiscLookup, UnitFailuresAreThePagesErrors) {
  {
    FakeUnit helix;
    CommandRig c(helix.addr());
    c.context.outside = std::make_shared<outside::Http>();
    EXPECT_EQ(json::dump(c.call("viroziv_disc_lookup").value),
              R"({"code":"invalid","message":"The Helix doesn't do that."})");
  }
  {
    Lookup l;
    // Replaces the status that names the golden disc, so the command has to ask the unit and meets
    // the 500.
    l.unit.set_b_series_status(FakeUnit::default_b_series_status());
    l.unit.route("/b2cgi.fcgi?getDiscid", kit::Reply::status_only(500));
    // An HTTP error from the unit is a rejection, whereas the same kind of error from MusicBrainz
    // gives an empty list.
    EXPECT_EQ(l.call().value["code"], "http");
    EXPECT_EQ(l.lookups(), 0u);
  }
  CommandRig none(std::nullopt);
  EXPECT_EQ(json::dump(none.call("viroziv_disc_lookup").value),
            R"({"code":"notConnected","message":"Not connected to a Viroziv."})");
}

TEST(DiscLookup, CoverChecksThatFailLeaveNoCover) {
  struct Case {
    kit::Reply answer;
  };
  auto html = kit::Reply::text("");
  html.headers = {{"Content-Type", "text/html"}};
  auto bare = kit::Reply::text("");
  bare.headers = {};
  for (const auto& answer : {kit::Reply::status_only(404), html, kit::Reply::close_without_reply()}) {
    Lookup l;
    l.brainz.route(LOOKUP_TARGET, kit::Reply::text(golden::ANSWER));
    // Answers every cover check alike, whichever release it is for.
    l.archive.fallback([answer](const kit::Request&) { return answer; });
    const Reply r = l.call();
    ASSERT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
    // A failed check costs a match its cover, not its place: all five are still listed.
    ASSERT_EQ(r.value.size(), 5u);
    for (const auto& m : r.value) EXPECT_TRUE(m["cover"].is_null()) << json::dump(m);
  }
}

}  // namespace
