// ctest-label: model
#include "helix/model/status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/parsed.hpp"

namespace {

using namespace helix::model;

using kit::parsed;

// The name passed as the second argument of from_b_series_json. It comes back as the first part of
// artPath, as in /b2cgi.fcgi?getAlbumArt&id=1000042.
constexpr std::string_view kCgi = "b2cgi.fcgi";

// Builds a small reply around the members under test. The three fixed keys are enough for the
// reply to be recognised, so a test can require a Status and then look only at what its own
// members changed. The members are raw JSON text without the outer braces.
std::optional<Status> b_series_with(std::string_view members) {
  std::string text = R"({"source":"library","trackid":3001234,"cdloaded":0)";
  // The comma goes in only when something follows it; with empty members it would leave a trailing
  // comma, which is not valid JSON.
  if (!members.empty()) text += "," + std::string(members);
  return Status::from_b_series_json(parsed(text + "}"), kCgi);
}

// A full reply that mixes value types on purpose: cdloaded and albumid are numbers in quotes,
// random is null, and track holds an HTML entity. GoldenJson pins its whole translation, and
// RoomOverlay starts from the same text.
constexpr std::string_view kBSeriesReply = R"({
  "source": "library",
  "volume": 12.5,
  "playing": 1,
  "cdloaded": "0",
  "trackid": 3001234,
  "albumid": "1000042",
  "artist": "Nina Simone",
  "album": "Pastel Blues",
  "track": "Sinnerman &amp; more",
  "duration": 622,
  "timeIntoTrack": 95.5,
  "timeLeft": 526.5,
  "random": null,
  "background": false,
  "sonos": ["Kitchen", "Den"],
  "sonosActive": [true, false]
})";

// Compares dumped text rather than values, so key order and number format are pinned too: duration
// 622 has to come out as 622.0. The volume 12.5 becomes 13, random null becomes shuffle false, and
// the names under sonos do not fill zones.
TEST(BSeriesStatus, GoldenJson) {
  auto s = Status::from_b_series_json(parsed(kBSeriesReply), kCgi);
  ASSERT_TRUE(s);
  json::Value want = parsed(R"({
    "family": "bSeries", "version": null, "zone": null, "zones": [], "ssid": null, "ip": null,
    "update": null, "sdMounted": false, "cdReady": false, "playing": true, "volume": 13,
    "source": "library", "artist": "Nina Simone", "album": "Pastel Blues",
    "track": "Sinnerman & more", "artPath": "/b2cgi.fcgi?getAlbumArt&id=1000042", "artWeb": null,
    "qfdMs": null, "snippetSeconds": null, "snippetRate": null, "radio": true, "station": null,
    "breadcrumbs": null, "favourites": [], "shuffle": false, "position": 95.5, "length": 622.0,
    "remaining": 526.5, "seekable": true
  })");
  // The reply is kept unchanged under raw. It is added after the other keys because the text
  // comparison expects it last.
  want["raw"] = parsed(kBSeriesReply);
  EXPECT_EQ(json::dump(s->to_json()), json::dump(want));
  // write_json produces its text by a separate call, so it is held to the same bytes as dumping
  // to_json.
  std::string written;
  s->write_json(written);
  EXPECT_EQ(written, json::dump(want));
}

// Recognition depends on which keys are present, not on how many or on their values. Three keys
// including random pass and three null values pass, while six keys such as playing, artist and
// duration are refused. Key names are case-sensitive, and the top level must be an object.
TEST(BSeriesStatus, Recognition) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"source":"cd","volume":3,"random":0})", true},
      {R"({"source":null,"sonos":null,"background":null})", true},
      {R"({"trackid":1,"albumid":2,"cdloaded":0})", true},
      {R"({"source":"cd","volume":3,"playing":1,"artist":"a","track":"t","duration":3})", false},
      {R"({"Source":"cd","Volume":3,"Random":0})", false},
      {R"([{"source":"cd","volume":3,"random":0}])", false},
      {"\"source\"", false},
  };
  for (const auto& [reply, want] : cases) {
    auto s = Status::from_b_series_json(parsed(reply), kCgi);
    EXPECT_EQ(s.has_value(), want) << reply;
    // A refused reply yields no Status, so the family can be read only on the accepted rows.
    if (s) {
      EXPECT_EQ(s->family, Family::bSeries);
    }
  }
}

// Volume is rounded and held within 0 to 100: 12.5 gives 13, 100.6 gives 100 and -3 gives 0. Text
// that is no number, or a number too large for a double such as 1e400, gives no volume. Album art
// needs an id from 1000000 up to but not including 2000000. The fraction is cut off, not rounded,
// so 1999999.9 still counts as 1999999.
TEST(BSeriesStatus, VolumeAndAlbumArt) {
  struct Case {
    const char* members;
    std::optional<std::uint8_t> volume;
    std::optional<std::string> art;
  };
  const Case cases[] = {
      {R"("volume":100.6,"albumid":1000000)", 100, "/b2cgi.fcgi?getAlbumArt&id=1000000"},
      {R"("volume":12.5,"albumid":999999)", 13, std::nullopt},
      {R"("volume":"7","albumid":2000000)", 7, std::nullopt},
      {R"("volume":-3,"albumid":1999999.9)", 0, "/b2cgi.fcgi?getAlbumArt&id=1999999"},
      {R"("volume":"x","albumid":" 1000001 ")", std::nullopt, "/b2cgi.fcgi?getAlbumArt&id=1000001"},
      {R"("volume":1e400,"albumid":3001234)", std::nullopt, std::nullopt},
      {R"("albumid":"album")", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto s = b_series_with(c.members);
    ASSERT_TRUE(s) << c.members;
    EXPECT_EQ(s->volume, c.volume) << c.members;
    EXPECT_EQ(s->artPath, c.art) << c.members;
    EXPECT_EQ(s->artWeb, std::nullopt) << c.members;
  }
  // A second name shows that the path is built from the argument and not from a fixed string.
  auto other_cgi = Status::from_b_series_json(
      parsed(R"({"source":"a","volume":1,"albumid":1000005})"), "b2gci.fcgi");
  ASSERT_TRUE(other_cgi);
  EXPECT_EQ(other_cgi->artPath, "/b2gci.fcgi?getAlbumArt&id=1000005");
}

// Position depends on a usable length. With duration 200, timeIntoTrack 250 is cut to 200; with
// duration 0, absent or overflowing, the position is dropped as well. Remaining is judged
// separately, so timeLeft 3 survives a duration of 0, but values of 0 or below give nothing.
TEST(BSeriesStatus, PlayTimes) {
  struct Case {
    const char* members;
    std::optional<double> position, length, remaining;
  };
  const Case cases[] = {
      {R"("duration":200,"timeIntoTrack":250,"timeLeft":0)", 200.0, 200.0, std::nullopt},
      {R"("duration":0,"timeIntoTrack":5,"timeLeft":3)", std::nullopt, std::nullopt, 3.0},
      {R"("duration":"300","timeIntoTrack":"0","timeLeft":"300")", 0.0, 300.0, 300.0},
      {R"("duration":300,"timeIntoTrack":-1)", std::nullopt, 300.0, std::nullopt},
      {R"("timeIntoTrack":5,"timeLeft":-2)", std::nullopt, std::nullopt, std::nullopt},
      {R"("duration":1e400,"timeIntoTrack":1)", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto s = b_series_with(c.members);
    ASSERT_TRUE(s) << c.members;
    EXPECT_EQ(s->position, c.position) << c.members;
    EXPECT_EQ(s->length, c.length) << c.members;
    EXPECT_EQ(s->remaining, c.remaining) << c.members;
    // A position of 0.0 is still a position, so a track at its very start is seekable.
    EXPECT_EQ(s->seekable, c.position.has_value()) << c.members;
  }
}

// A station suppresses all three times even though the reply carries valid ones. Its trimmed and
// decoded name also stands in for the absent track, and the logo becomes artWeb beside the album
// art path.
TEST(BSeriesStatus, StationShowsItsNameAndLogoAndNoTimes) {
  auto s = b_series_with(R"("station":" Radio &amp; Jazz ","logo":"https://logos.example/rj.png",
                            "duration":100,"timeIntoTrack":5,"timeLeft":95,"albumid":1000001)");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->station, "Radio & Jazz");
  EXPECT_EQ(s->track, "Radio & Jazz");
  EXPECT_EQ(s->artWeb, "https://logos.example/rj.png");
  EXPECT_EQ(s->artPath, "/b2cgi.fcgi?getAlbumArt&id=1000001");
  EXPECT_EQ(s->length, std::nullopt);
  EXPECT_EQ(s->position, std::nullopt);
  EXPECT_EQ(s->remaining, std::nullopt);
  EXPECT_FALSE(s->seekable);

  // A track title in the reply wins over the station name. A logo without a web scheme is dropped
  // rather than turned into a path.
  auto titled = b_series_with(R"("station":"Jazz FM","track":"So What","logo":"logo.png")");
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->track, "So What");
  EXPECT_EQ(titled->artWeb, std::nullopt);

  // A blank station counts as none, so it lends no title, and its logo is ignored although the
  // address is a valid one.
  auto no_station = b_series_with(R"("station":"  ","logo":"https://logos.example/rj.png")");
  ASSERT_TRUE(no_station);
  EXPECT_EQ(no_station->track, std::nullopt);
  EXPECT_EQ(no_station->artWeb, std::nullopt);
}

// An absent key and a null value differ: without random the shuffle state is unknown, while null
// means off.
TEST(BSeriesStatus, Shuffle) {
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {R"("volume":1)", std::nullopt},
      {R"("random":null)", false},
      {R"("random":"1")", true},
      {R"("random":0)", false},
      {R"("random":true)", true},
  };
  for (const auto& [members, want] : cases) {
    auto s = b_series_with(members);
    ASSERT_TRUE(s) << members;
    EXPECT_EQ(s->shuffle, want) << members;
  }
}

class RoomOverlay : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-filled
  // base.
  void SetUp() override {
    auto s = Status::from_b_series_json(parsed(kBSeriesReply), kCgi);
    ASSERT_TRUE(s);
    base = std::move(*s);
    // The parser leaves these three fields empty for this reply. Filling them lets a test tell
    // whether the overlay kept them or reset them.
    base.zone = "Kitchen";
    base.zones = {"Viroziv speakers", "Kitchen"};
    base.breadcrumbs = "Top>Jazz";
  }
  Status base;
};

// The base is playing and has all three times, so false and the empty times can only come from the
// overlay. The picture's host equals the address argument, so scheme, host and port are cut off
// and the query is kept. Volume "33.5" is rounded to 34.
TEST_F(RoomOverlay, OverlaysPlayingTitlesVolumeAndPicture) {
  const json::Value room = parsed(R"({"playing":false,"title":"Clair de Lune","artist":"Debussy",
      "album":"Suite &amp; more","volume":"33.5","art":"http://192.168.1.70:1400/getaa?s=1&u=x"})");
  Status s = Status::with_sonos_room(base, room, "192.168.1.70");
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.track, "Clair de Lune");
  EXPECT_EQ(s.artist, "Debussy");
  EXPECT_EQ(s.album, "Suite & more");
  EXPECT_EQ(s.volume, 34);
  EXPECT_EQ(s.artPath, "/getaa?s=1&u=x");
  EXPECT_EQ(s.artWeb, std::nullopt);
  EXPECT_EQ(s.position, std::nullopt);
  EXPECT_EQ(s.length, std::nullopt);
  EXPECT_EQ(s.remaining, std::nullopt);
  EXPECT_FALSE(s.seekable);
  // What the room does not tell stays the unit's.
  EXPECT_EQ(s.source, base.source);
  EXPECT_EQ(s.shuffle, base.shuffle);
  EXPECT_EQ(s.zone, base.zone);
  EXPECT_EQ(s.zones, base.zones);
  EXPECT_EQ(s.breadcrumbs, base.breadcrumbs);
  EXPECT_EQ(s.cdReady, base.cdReady);
  EXPECT_EQ(s.family, Family::bSeries);
  // The room's reply is kept in raw, as its last key.
  ASSERT_TRUE(s.raw.is_object());
  // Keys keep their insertion order, so the element before end() is the one added last.
  EXPECT_EQ(std::prev(s.raw.end()).key(), "sonosRoom");
  EXPECT_EQ(json::dump(s.raw["sonosRoom"]), json::dump(room));
  EXPECT_EQ(s.raw.size(), base.raw.size() + 1);
}

// Titles the room leaves out or sends blank are cleared, since the unit's own would describe other
// music. Volume is the exception and falls back to the base value.
TEST_F(RoomOverlay, MissingValuesClearTitlesButKeepVolume) {
  Status s =
      Status::with_sonos_room(base, parsed(R"({"playing":"1","artist":"  "})"), "192.168.1.70");
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.track, std::nullopt);
  EXPECT_EQ(s.artist, std::nullopt);
  EXPECT_EQ(s.album, std::nullopt);
  EXPECT_EQ(s.volume, base.volume);
  EXPECT_EQ(s.artPath, std::nullopt);  // no art from the room: the unit's cover goes too
  EXPECT_EQ(s.artWeb, std::nullopt);
}

TEST_F(RoomOverlay, Picture) {
  struct Case {
    const char* art;
    std::optional<std::string> path;
    std::optional<std::string> web;
  };
  const Case cases[] = {
      {R"("http://192.168.1.70:1400/getaa?s=1")", "/getaa?s=1", std::nullopt},
      {R"("cover.jpg")", "/cover.jpg", std::nullopt},
      {R"("https://cdn.example.com/a.jpg")", std::nullopt, "https://cdn.example.com/a.jpg"},
      {R"("http://192.168.1.80/a.jpg")", std::nullopt, "http://192.168.1.80/a.jpg"},
      {R"("ftp://files.example/a.jpg")", std::nullopt, std::nullopt},
      {R"("http://192.168.1.70/")", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The art text is spliced in as a raw JSON token, so each row brings its own quotes and null
    // can be tested too.
    Status s = Status::with_sonos_room(base, parsed(std::string(R"({"art":)") + c.art + "}"),
                                       "192.168.1.70");
    EXPECT_EQ(s.artPath, c.path) << c.art;
    EXPECT_EQ(s.artWeb, c.web) << c.art;
  }
}

// The old value is replaced whole, not merged, and the key stays between source and volume instead
// of moving to the end.
TEST_F(RoomOverlay, EarlierRoomKeyKeepsItsPlace) {
  base.raw = parsed(R"({"source":"x","sonosRoom":{"old":1},"volume":3})");
  Status s = Status::with_sonos_room(base, parsed(R"({"title":"T"})"), "192.168.1.70");
  EXPECT_EQ(json::dump(s.raw), R"({"source":"x","sonosRoom":{"title":"T"},"volume":3})");
}

TEST_F(RoomOverlay, ReplyThatIsNoObjectChangesNothing) {
  for (const char* reply : {"null", "[]", R"(["title"])", "\"playing\"", "1"}) {
    Status s = Status::with_sonos_room(base, parsed(reply), "192.168.1.70");
    EXPECT_EQ(s, base) << reply;
    EXPECT_FALSE(s.raw.contains("sonosRoom")) << reply;
  }
}

// An array cannot take a sonosRoom key, so raw stays as it is while the other fields are still
// overlaid.
TEST_F(RoomOverlay, RawThatIsNoObjectIsLeftAlone) {
  base.raw = parsed("[1]");
  Status s = Status::with_sonos_room(base, parsed(R"({"title":"T"})"), "192.168.1.70");
  EXPECT_EQ(s.track, "T");
  EXPECT_EQ(json::dump(s.raw), "[1]");
}

}  // namespace
