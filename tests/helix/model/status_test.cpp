// ctest-label: model
#include "helix/model/status.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "kit/parsed.hpp"

namespace {

using namespace helix::model;

using kit::parsed;

// A Helix status reply with the given members after the ones that make it one.
std::optional<Status> helix_with(std::string_view members) {
  // Version and three more known members are the least that passes for a status, as the
  // Recognition cases show, so these tests do not depend on what they add. The closing brace is
  // left off until the members are in.
  std::string text = R"({"version":"2.1","zone":"A","Source":"CD","Volume":10)";
  // The comma is added only when something follows it, since JSON allows none before a closing
  // brace.
  if (!members.empty()) text += "," + std::string(members);
  return Status::from_json(parsed(text + "}"));
}

// Mixes the spellings a reply may use: numbers and flags as text, repeated and padded zone names,
// entities, and a station given as a plain string. The largest unsigned 64-bit integer sits in a
// member the model has no field for, so raw has to carry it through unchanged.
constexpr std::string_view kHelixReply = R"({
  "version": "2.14.3",
  "ssid": "HomeNet",
  "ip": "192.168.1.50",
  "update": "",
  "zone": "Kitchen",
  "zones": ["Kitchen", "Lounge", "Kitchen", null, 3, " Lounge "],
  "Source": "SD",
  "Volume": "42.5",
  "Playing": "1",
  "SDMounted": 1,
  "cdReady": false,
  "Artist": " Simon &amp; Garfunkel ",
  "Album": "Bookends",
  "Track": "Mrs. Robinson",
  "artFlag": "true",
  "artUrl": "http://192.168.1.50:80/art/current.jpg?t=17",
  "qfd": 1234.5,
  "duration": 29.5,
  "snippetRate": 0,
  "breadcrumbs": "Top>Genres>Jazz",
  "station": null,
  "favourites": [
    {"name": "Jazz &amp; Blues FM", "logo": "https://logos.example/jb.png", "type": "dir"},
    "BBC Radio 3",
    {"logo": "ftp://logos.example/x.png"}
  ],
  "extra": {"nested": [1, 2.5, null], "big": 18446744073709551615}
})";

TEST(HelixStatus, GoldenJson) {
  auto s = Status::from_json(parsed(kHelixReply));
  ASSERT_TRUE(s);
  json::Value want = parsed(R"({
    "family": "helix", "version": "2.14.3", "zone": "Kitchen", "zones": ["Kitchen", "Lounge", "3"],
    "ssid": "HomeNet", "ip": "192.168.1.50", "update": null,
    "sdMounted": true, "cdReady": false, "playing": true, "volume": 43, "source": "SD",
    "artist": "Simon & Garfunkel", "album": "Bookends", "track": "Mrs. Robinson",
    "artPath": "/art/current.jpg?t=17", "artWeb": null,
    "qfdMs": 1234.5, "snippetSeconds": 30, "snippetRate": null,
    "radio": true, "station": null, "breadcrumbs": "Top>Genres>Jazz",
    "favourites": [
      {"name": "Jazz & Blues FM", "desc": null, "logo": "https://logos.example/jb.png", "kind": "station"},
      {"name": "BBC Radio 3", "desc": null, "logo": null, "kind": "station"},
      {"name": "Unnamed station", "desc": null, "logo": null, "kind": "station"}
    ],
    "shuffle": null, "position": null, "length": null, "remaining": null, "seekable": false
  })");
  // Assigned last because raw is the final key of the output and the comparison depends on key
  // order.
  want["raw"] = parsed(kHelixReply);
  // Compared as text so that the key order counts.
  EXPECT_EQ(json::dump(s->to_json()), json::dump(want));
  // Starts with text already in the buffer to show that write_json appends and leaves what is
  // there.
  std::string written = "prefix";
  s->write_json(written);
  EXPECT_EQ(written, "prefix" + json::dump(want));
}

// A reply counts when it is an object with a version key and at least three more of the known
// members. Presence decides, not value, so four nulls pass. Keys are case-sensitive, and without
// version even all eight of the others are not enough.
TEST(HelixStatus, Recognition) {
  struct Case {
    const char* reply;
    bool is_status;
  };
  const Case cases[] = {
      {R"({"version":"1","zone":"A","Volume":3})", false},
      {R"({"version":"1","zone":"A","Volume":3,"Playing":0})", true},
      {R"({"version":null,"zone":null,"zones":null,"qfd":null})", true},
      {R"({"version":"1","artFlag":0,"cdReady":0,"SDMounted":0})", true},
      {R"({"zone":"A","zones":[],"Source":"CD","Volume":3,"Playing":0,"SDMounted":0,
          "cdReady":0,"artFlag":0,"qfd":0})", false},
      {R"({"Version":"1","zone":"A","Volume":3,"Playing":0})", false},
      {R"({"version":"1","Zone":"A","volume":3,"playing":0,"source":"x"})", false},
      {R"([{"version":"1","zone":"A","Volume":3,"Playing":0}])", false},
      {R"("version")", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    auto s = Status::from_json(parsed(c.reply));
    EXPECT_EQ(s.has_value(), c.is_status) << c.reply;
    // The family can be read only when there is a status, so refused replies skip this check.
    if (s) {
      EXPECT_EQ(s->family, Family::helix);
    }
  }
  // Being recognised and having a usable version are separate matters: a null version still makes
  // a status, but its field stays absent.
  auto null_version = Status::from_json(parsed(R"({"version":null,"zone":null,"zones":null,"qfd":null})"));
  ASSERT_TRUE(null_version);
  EXPECT_EQ(null_version->version, std::nullopt);
}

// Volumes round to the nearest whole number, halves going up here (49.5 gives 50, 0.5 gives 1),
// and are held within 0 to 100. The limits have to apply before the value is narrowed to eight
// bits, since 1e30 does not fit there. Something that is no number leaves the volume absent
// instead of 0.
TEST(HelixStatus, Volume) {
  struct Case {
    const char* value;
    std::optional<std::uint8_t> want;
  };
  const Case cases[] = {
      {"49.5", 50},   {"49.4", 49},    {"130", 100},       {"-4", 0},          {"0.5", 1},
      {"100.4", 100}, {"\" 7 \"", 7},  {"\"+7\"", 7},      {"\"loud\"", std::nullopt},
      {"1e30", 100},  {"-1e30", 0},    {"\"1e30\"", 100},  {"1e400", std::nullopt},
      {"18446744073709551616", 100},   {"null", std::nullopt}, {"true", std::nullopt},
  };
  for (const auto& c : cases) {
    // Spelled out here because helix_with already writes a Volume, and adding another would repeat
    // the key.
    auto s = Status::from_json(parsed(std::string(R"({"version":"1","zone":"A","Source":"CD","Volume":)") +
                                 c.value + "}"));
    // An unreadable volume must not cost the whole reply; the status is still accepted.
    ASSERT_TRUE(s) << c.value;
    EXPECT_EQ(s->volume, c.want) << c.value;
  }
}

// The field follows json_flag, so text other than blank, "0" or "false" means playing, even "no"
// and "off".
TEST(HelixStatus, PlayingFlag) {
  const std::pair<const char*, bool> cases[] = {
      {"\"FALSE\"", false}, {"0", false},     {"\"\"", false},   {"\"0\"", false},
      {"\"no\"", true},     {"\"true\"", true}, {"\"1\"", true}, {"\"off\"", true},
      {"2", true},          {"null", false},
  };
  for (const auto& [value, want] : cases) {
    auto s = helix_with(std::string(R"("Playing":)") + value);
    ASSERT_TRUE(s) << value;
    EXPECT_EQ(s->playing, want) << value;
  }
}

// Seconds round to the nearest whole number and stop at 4294967295, the largest 32-bit value. The
// sign is looked at before rounding: -0.4 gives no duration, although it would round to 0, while a
// real 0 is kept. A rate of 0 counts as absent whether written as a number or as text, but a
// negative rate such as -2 stays.
TEST(HelixStatus, SnippetFigures) {
  struct Case {
    const char* members;
    std::optional<std::uint32_t> seconds;
    std::optional<double> rate;
  };
  const Case cases[] = {
      {R"("duration":-1,"snippetRate":0)", std::nullopt, std::nullopt},
      {R"("duration":-0.4,"snippetRate":"0")", std::nullopt, std::nullopt},
      {R"("duration":0,"snippetRate":1.5)", 0u, 1.5},
      {R"("duration":2.5,"snippetRate":"-2")", 3u, -2.0},
      {R"("duration":"12","snippetRate":"x")", 12u, std::nullopt},
      {R"("duration":1e30)", 4294967295u, std::nullopt},
      {R"("duration":4294967295.4)", 4294967295u, std::nullopt},
      {R"("duration":1e400,"snippetRate":1e400)", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto s = helix_with(c.members);
    ASSERT_TRUE(s) << c.members;
    EXPECT_EQ(s->snippetSeconds, c.seconds) << c.members;
    EXPECT_EQ(s->snippetRate, c.rate) << c.members;
  }
}

TEST(HelixStatus, ZonesRadioAndFavourites) {
  // One list with each kind of entry: a repeat, a null, a number, a blank and an object. Names
  // keep the order in which they first appear, the number turns into text, and the null, blank and
  // object entries are dropped.
  auto s = helix_with(R"("zones":["Den","Den",null,5,"",{"a":1},"Hall"],"breadcrumbs":null)");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->zones, (std::vector<std::string>{"Den", "5", "Hall"}));
  // The breadcrumbs key alone makes this a radio reply, although its value is null and the field
  // below stays absent.
  EXPECT_TRUE(s->radio);
  EXPECT_EQ(s->breadcrumbs, std::nullopt);
  EXPECT_TRUE(s->favourites.empty());

  // A long list, with repeats on both sides of where the reader changes its method.
  std::string long_list = R"("zones":[)";
  std::vector<std::string> want;
  // Three rounds of the same 40 names make 120 entries, of which the first 40 should remain.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 40; ++i) {
      // Every entry but the very first, where round and i are both 0, needs a comma in front.
      long_list += (round || i ? ",\"z" : "\"z") + std::to_string(i) + "\"";
      if (round == 0) want.push_back("z" + std::to_string(i));
    }
  auto many = helix_with(long_list + "]");
  ASSERT_TRUE(many);
  EXPECT_EQ(many->zones, want);

  // Values of the wrong type are not turned into one-element lists. A favourites member that is an
  // object does not mark the reply as radio either.
  auto none = helix_with(R"("zones":"Den","favourites":{"name":"x"})");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->zones.empty());
  EXPECT_FALSE(none->radio);
  EXPECT_TRUE(none->favourites.empty());
  EXPECT_EQ(none->shuffle, std::nullopt);
  EXPECT_FALSE(none->seekable);
}

// A cover ends up as a path on the unit, as a web address, or as neither; no case fills both. The
// flag must be true first. A bare file name gains a leading slash, and a URL whose host is the
// unit's reported address is cut down to path and query, whatever its port. An ftp URL, a path
// ending in a slash and a file name starting with a dot give nothing.
TEST(HelixStatus, Cover) {
  struct Case {
    const char* members;
    std::optional<std::string> path;
    std::optional<std::string> web;
  };
  const Case cases[] = {
      {R"("artFlag":true,"artUrl":"cover.jpg")", "/cover.jpg", std::nullopt},
      {R"("artFlag":false,"artUrl":"cover.jpg")", std::nullopt, std::nullopt},
      {R"("artUrl":"cover.jpg")", std::nullopt, std::nullopt},
      {R"("artFlag":1,"artUrl":"   ")", std::nullopt, std::nullopt},
      {R"("artFlag":"1","ip":"192.168.1.50","artUrl":"http://192.168.1.50:8080/art?x=1")",
       "/art?x=1", std::nullopt},
      {R"("artFlag":1,"ip":"192.168.1.50","artUrl":"https://cdn.example.com/a.jpg")",
       std::nullopt, "https://cdn.example.com/a.jpg"},
      {R"("artFlag":1,"artUrl":"http://192.168.1.60/a.jpg")", "/a.jpg", std::nullopt},
      {R"("artFlag":1,"artUrl":"http://radio.example/a.jpg")", std::nullopt,
       "http://radio.example/a.jpg"},
      {R"("artFlag":1,"ip":"192.168.1.50","artUrl":"ftp://files.example/a.jpg")", std::nullopt,
       std::nullopt},
      {R"("artFlag":1,"ip":"192.168.1.50","artUrl":"http://192.168.1.50/dir/")", std::nullopt,
       std::nullopt},
      {R"("artFlag":1,"artUrl":"/art/.hidden")", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto s = helix_with(c.members);
    ASSERT_TRUE(s) << c.members;
    EXPECT_EQ(s->artPath, c.path) << c.members;
    EXPECT_EQ(s->artWeb, c.web) << c.members;
  }
}

// A number too large for a double must not turn the page's message into
// invalid JSON, nor overflow an integer field.
TEST(HelixStatus, NonFiniteNumbersAreWrittenAsNull) {
  // Numbers beyond the range of a double in three places: a typed field, a flag, and nested inside
  // a member that goes only into raw.
  auto s = helix_with(R"("qfd":1e400,"Playing":-1e400,"extra":[1e400,{"x":-2e308}])");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->qfdMs, std::nullopt);
  const std::string out = json::dump(s->to_json());
  EXPECT_TRUE(json::parse(out)) << out;
  // The nulls have to appear inside raw too, because raw is sent on with the rest of the message.
  EXPECT_NE(out.find(R"("extra":[null,{"x":null}])"), std::string::npos) << out;

  // Built by hand so that infinities and NaN reach the writers directly. Through from_json they
  // would already have been read as null, and the writers' own handling would go untested.
  Status built;
  built.qfdMs = std::numeric_limits<double>::infinity();
  built.position = std::numeric_limits<double>::quiet_NaN();
  built.length = -std::numeric_limits<double>::infinity();
  built.raw = json::Value::object();
  built.raw["n"] = std::numeric_limits<double>::quiet_NaN();
  const json::Value v = built.to_json();
  EXPECT_TRUE(v["qfdMs"].is_null());
  EXPECT_TRUE(v["position"].is_null());
  EXPECT_TRUE(v["length"].is_null());
  EXPECT_TRUE(json::parse(json::dump(v)));
  std::string written;
  built.write_json(written);
  // The text writer has its own path for these values, so it is compared with the JSON tree's
  // output as well.
  EXPECT_EQ(written, json::dump(v));
}

// Readers of the message can count on each key being there: absent values are null, empty lists
// are [] and unset flags are false. The list below also fixes the order, so a new field needs a
// place in it and in the expected text.
TEST(StatusJson, EveryKeyInOrderWithNullForAbsentValues) {
  const Status empty;
  const json::Value v = empty.to_json();
  const char* keys[] = {"family",   "version", "zone",      "zones",   "ssid",     "ip",
                        "update",   "sdMounted", "cdReady", "playing", "volume",   "source",
                        "artist",   "album",   "track",     "artPath", "artWeb",   "qfdMs",
                        "snippetSeconds", "snippetRate", "radio", "station", "breadcrumbs",
                        "favourites", "shuffle", "position", "length", "remaining", "seekable",
                        "raw"};
  // Has to stop the test on a mismatch, because the loop below uses the position in v as an index
  // into keys.
  ASSERT_EQ(v.size(), std::size(keys));
  std::size_t i = 0;
  for (auto it = v.begin(); it != v.end(); ++it, ++i) EXPECT_EQ(it.key(), keys[i]);
  EXPECT_EQ(json::dump(v),
            R"({"family":"helix","version":null,"zone":null,"zones":[],"ssid":null,"ip":null,)"
            R"("update":null,"sdMounted":false,"cdReady":false,"playing":false,"volume":null,)"
            R"("source":null,"artist":null,"album":null,"track":null,"artPath":null,)"
            R"("artWeb":null,"qfdMs":null,"snippetSeconds":null,"snippetRate":null,)"
            R"("radio":false,"station":null,"breadcrumbs":null,"favourites":[],"shuffle":null,)"
            R"("position":null,"length":null,"remaining":null,"seekable":false,"raw":null})");
}

// The text writer must agree with the JSON layer on every escape and number.
TEST(StatusJson, WrittenTextIsWhatTheJsonLayerWrites) {
  // Fills the fields with values that are awkward to write, then compares the direct writer with
  // the dump of the JSON tree byte for byte. Both must agree, even where the input is not valid
  // UTF-8.
  Status s;
  s.family = Family::bSeries;
  s.version = "quote \" backslash \\ slash /";
  // The zero byte is added as a character because a string literal would end at it when turned
  // into a std::string.
  s.zone = std::string("controls \x01\x1f\b\f\n\r\t del \x7f nul ") + '\0' + " end";
  // Two-byte and four-byte characters, an empty name, and U+2028, a line separator that is legal
  // inside a JSON string.
  s.zones = {"caf\xc3\xa9", "\xf0\x9f\x8e\xb5", "", "\xe2\x80\xa8"};
  // The byte 0xff does not occur in UTF-8 at all, and 0xc3 begins a two-byte character that is cut
  // off by the end of the text.
  s.ssid = "bad \xff utf-8 \xc3";
  s.ip = "\xed\xa0\x80";  // an encoded surrogate is no UTF-8 either
  s.volume = 0;
  s.snippetSeconds = 4294967295u;
  s.qfdMs = 1e20;
  s.snippetRate = -0.0;
  s.position = 0.1;
  // The smallest positive double, followed by the largest finite one: both ends of the range have
  // to print alike.
  s.length = 5e-324;
  s.remaining = 1.7976931348623157e308;
  s.shuffle = true;
  s.favourites = {RadioItem{"a\"b", "d\x02", "http://l.example/\\", RadioKind::folder},
                  RadioItem{"x", std::nullopt, std::nullopt, RadioKind::station}};
  s.raw = parsed(R"({"a":[1,2.5,"\u0001"],"b":{"c":null}})");
  std::string written;
  s.write_json(written);
  EXPECT_EQ(written, json::dump(s.to_json()));
  // Agreement alone would not show that the text is valid JSON, since both writers could be wrong
  // together.
  EXPECT_TRUE(json::parse(written)) << written;

  // Sizes at which a writer may change between plain and exponent notation or has to round. The
  // long integer, for one, has no exact double; the nearest is 123456789012345680. A fresh status
  // per number leaves qfdMs as the one field that varies.
  for (double d : {0.0, 1.0, -1.5, 123456789012345678.0, 1e-7, 2.5e-5, 1e16, 1e15}) {
    Status n;
    n.qfdMs = d;
    std::string text;
    n.write_json(text);
    EXPECT_EQ(text, json::dump(n.to_json())) << d;
  }
}

// Object members compare by key, at any depth, while array elements compare by position. The two
// replies hold the same data with the keys turned round at both levels.
TEST(StatusEquality, RawComparesAsJsonWhateverTheKeyOrder) {
  auto a = Status::from_json(parsed(R"({"version":"1","zone":"A","Source":"CD","Volume":3,
                                   "extra":{"x":1,"y":[1,{"p":true,"q":null}]}})"));
  auto b = Status::from_json(parsed(R"({"extra":{"y":[1,{"q":null,"p":true}],"x":1},
                                   "Volume":3,"Source":"CD","zone":"A","version":"1"})"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Shows that raw keeps the order in which the keys arrived, so comparing dumped text would have
  // called these two different.
  EXPECT_NE(json::dump(a->raw), json::dump(b->raw));

  // Each reply differs from the first in one respect: array order, a missing key, a null under
  // another name, text in place of a number, an extra member, and a quoted Volume. In the last one
  // both volumes read as 3, so only raw tells the two apart.
  const char* differing[] = {
      R"({"version":"1","zone":"A","Source":"CD","Volume":3,"extra":{"x":1,"y":[{"p":true,"q":null},1]}})",
      R"({"version":"1","zone":"A","Source":"CD","Volume":3,"extra":{"x":1,"y":[1,{"p":true}]}})",
      R"({"version":"1","zone":"A","Source":"CD","Volume":3,"extra":{"x":1,"y":[1,{"p":true,"r":null}]}})",
      R"({"version":"1","zone":"A","Source":"CD","Volume":3,"extra":{"x":"1","y":[1,{"p":true,"q":null}]}})",
      R"({"version":"1","zone":"A","Source":"CD","Volume":3,"extra":{"x":1,"y":[1,{"p":true,"q":null}]},"z":0})",
      R"({"version":"1","zone":"A","Source":"CD","Volume":"3","extra":{"x":1,"y":[1,{"p":true,"q":null}]}})",
  };
  for (const char* text : differing) {
    auto c = Status::from_json(parsed(text));
    ASSERT_TRUE(c) << text;
    EXPECT_NE(*a, *c) << text;
  }
}

// Every field takes part: the session publishes only when the status changes.
TEST(StatusEquality, EachFieldCounts) {
  Status base;
  base.raw = parsed(R"({"a":1})");
  // One change per field, each to something other than the default. Several set a zero or false
  // value, such as volume 0 or shuffle false, because a value that is present but zero must differ
  // from an absent one.
  const std::function<void(Status&)> changes[] = {
      [](Status& s) { s.family = Family::bSeries; },
      [](Status& s) { s.version = "1"; },
      [](Status& s) { s.zone = "A"; },
      [](Status& s) { s.zones = {"A"}; },
      [](Status& s) { s.ssid = "n"; },
      [](Status& s) { s.ip = "1.2.3.4"; },
      [](Status& s) { s.update = "u"; },
      [](Status& s) { s.sdMounted = true; },
      [](Status& s) { s.cdReady = true; },
      [](Status& s) { s.playing = true; },
      [](Status& s) { s.volume = 0; },
      [](Status& s) { s.source = "CD"; },
      [](Status& s) { s.artist = "a"; },
      [](Status& s) { s.album = "a"; },
      [](Status& s) { s.track = "t"; },
      [](Status& s) { s.artPath = "/a"; },
      [](Status& s) { s.artWeb = "http://a"; },
      [](Status& s) { s.qfdMs = 0.0; },
      [](Status& s) { s.snippetSeconds = 0u; },
      [](Status& s) { s.snippetRate = 1.0; },
      [](Status& s) { s.radio = true; },
      [](Status& s) { s.station = "s"; },
      [](Status& s) { s.breadcrumbs = "Top"; },
      [](Status& s) { s.favourites = {RadioItem{"x", std::nullopt, std::nullopt, RadioKind::station}}; },
      [](Status& s) { s.shuffle = false; },
      [](Status& s) { s.position = 0.0; },
      [](Status& s) { s.length = 1.0; },
      [](Status& s) { s.remaining = 1.0; },
      [](Status& s) { s.seekable = true; },
      [](Status& s) { s.raw = parsed(R"({"a":2})"); },
  };
  // Matches the 30 keys that the JSON form writes. A new field needs an entry above and a higher
  // number here, or leaving it out of the comparison could go unnoticed.
  ASSERT_EQ(std::size(changes), 30u);
  int i = 0;
  for (const auto& change : changes) {
    Status other = base;
    // Checked before the change, so that the inequality below can come from nothing but that one
    // field.
    EXPECT_EQ(other, base);
    change(other);
    EXPECT_NE(other, base) << "field " << i;
    ++i;
  }
  // The comparison must look inside the stations too: these two lists have the same length and the
  // same name and description, and differ in kind alone.
  Status fav = base;
  fav.favourites = {RadioItem{"x", "d", std::nullopt, RadioKind::station}};
  Status fav2 = fav;
  fav2.favourites[0].kind = RadioKind::folder;
  EXPECT_NE(fav, fav2);
}

// Numbers compare by value, so 1 equals 1.0, but types are not converted: 1 is not "1", and null
// is not false. An empty array and an empty object differ as well.
TEST(JsonEqual, ScalarsArraysAndObjects) {
  EXPECT_TRUE(json_equal(parsed("[1,2]"), parsed("[1,2]")));
  EXPECT_FALSE(json_equal(parsed("[1,2]"), parsed("[2,1]")));
  EXPECT_TRUE(json_equal(parsed("1"), parsed("1.0")));
  EXPECT_FALSE(json_equal(parsed("1"), parsed("\"1\"")));
  EXPECT_FALSE(json_equal(parsed("[]"), parsed("{}")));
  EXPECT_FALSE(json_equal(parsed("null"), parsed("false")));
  EXPECT_TRUE(
      json_equal(parsed(R"({"a":1,"b":2,"c":3,"d":4})"), parsed(R"({"a":1,"d":4,"c":3,"b":2})")));
  // Both objects have three members and hold the same set of values; the 2 merely sits under
  // another key. Comparing sizes or values without the keys would miss it.
  EXPECT_FALSE(json_equal(parsed(R"({"a":1,"b":2,"c":3})"), parsed(R"({"a":1,"c":3,"d":2})")));
}

}  // namespace
