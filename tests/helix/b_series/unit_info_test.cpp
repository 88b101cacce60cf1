// ctest-label: unit
#include "helix/b_series/unit_info.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kit/parsed.hpp"

namespace helix::b_series {
// A failed comparison prints the whole info as JSON, including the raw reply, which makes a
// differing field easy to spot.
void PrintTo(const UnitInfo& info, std::ostream* os) { *os << json::dump(info.to_json()); }
}  // namespace helix::b_series

namespace {

using helix::b_series::info_number;
using helix::b_series::unit_info_from_json;
using helix::b_series::UnitInfo;

using kit::parsed;

// The keys are tried in the order given, not in the order of the reply. They are views, which is
// fine here because they point at string literals.
struct NumberCase {
  const char* reply;
  std::vector<std::string_view> keys;
  std::optional<double> expected;
};

TEST(InfoNumber, Readings) {
  // A key has one of three outcomes. A finite number that is not negative is returned. A number
  // that is negative or not finite ends the search with no result, even if a later key would do.
  // Anything else is passed over. Trailing G, B and b are stripped from text before it is read:
  // "931.5GB" becomes 931.5, but "12 MB" leaves "12 M", which is no number, so the search goes on
  // to "b" and gives 5.
  const NumberCase cases[] = {
      {R"({"a":12})", {"a"}, 12},
      {R"({"a":12.75})", {"a"}, 12.75},
      {R"({"a":0})", {"a"}, 0},
      {R"({"a":"  931.5 GB "})", {"a"}, 931.5},
      {R"({"a":"931.5GB"})", {"a"}, 931.5},
      {R"({"a":"2 Gb"})", {"a"}, 2},
      {R"({"a":"7 BGbG"})", {"a"}, 7},  // every trailing G, B and b
      {R"({"a":"\u00a03e2\u3000"})", {"a"}, 300},
      {R"({"a":"+4"})", {"a"}, 4},
      {R"({"a":".5"})", {"a"}, 0.5},
      {R"({"a":"5."})", {"a"}, 5},
      {R"({"a":"-0"})", {"a"}, 0},
      {R"({"a":"1e-400"})", {"a"}, 0},  // too small for a double: zero
      // Deciding keys that give none stop the search.
      {R"({"a":-1,"b":5})", {"a", "b"}, std::nullopt},
      {R"({"a":"-1 GB","b":5})", {"a", "b"}, std::nullopt},
      {R"({"a":"1e400","b":5})", {"a", "b"}, std::nullopt},  // a number, but not finite
      {R"({"a":-0.5})", {"a"}, std::nullopt},
      // Keys that hold no number are passed over.
      {R"({"b":5})", {"a", "b"}, 5},
      {R"({"a":null,"b":5})", {"a", "b"}, 5},
      {R"({"a":true,"b":5})", {"a", "b"}, 5},
      {R"({"a":[1],"b":5})", {"a", "b"}, 5},
      {R"({"a":{"v":1},"b":5})", {"a", "b"}, 5},
      {R"({"a":"","b":5})", {"a", "b"}, 5},
      {R"({"a":"GB","b":5})", {"a", "b"}, 5},
      {R"({"a":"12 files","b":5})", {"a", "b"}, 5},
      {R"({"a":"12 MB","b":5})", {"a", "b"}, 5},
      {R"({"a":"1,5","b":5})", {"a", "b"}, 5},
      {R"({"a":"0x10","b":5})", {"a", "b"}, 5},
      {R"({"a":"inf","b":5})", {"a", "b"}, 5},
      {R"({"a":"nan","b":5})", {"a", "b"}, 5},
      {R"({"a":"1e","b":5})", {"a", "b"}, 5},
      {R"({"a":".","b":5})", {"a", "b"}, 5},
      {R"({"a":"5 G B","b":5})", {"a", "b"}, 5},
      {R"({"a":"x"})", {"a"}, std::nullopt},
      {R"({})", {"a"}, std::nullopt},
      {R"({"a":1})", {}, std::nullopt},
      {R"([1])", {"a"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The key count is printed too, because the reply alone does not show which keys were asked
    // for.
    EXPECT_EQ(info_number(parsed(c.reply), c.keys), c.expected)
        << c.reply << " keys " << c.keys.size();
  }
}

// ASSERT_TRUE would not compile here, since it returns without a value and this function returns a
// UnitInfo. A failed parse is therefore recorded with EXPECT_TRUE, and a default UnitInfo is
// returned so that the empty optional is never dereferenced.
UnitInfo info_of(std::string_view reply) {
  auto info = unit_info_from_json(parsed(reply));
  EXPECT_TRUE(info) << reply;
  return info ? *info : UnitInfo{};
}

TEST(UnitInfo, NotAnObject) {
  // Only an object gives an info. Even an empty array is refused, though it would be a valid list
  // for items_from_json.
  for (const char* reply : {"[]", "null", R"("version")", "3"})
    EXPECT_FALSE(unit_info_from_json(parsed(reply))) << reply;
}

TEST(UnitInfo, FullReply) {
  // The reply mixes numbers and text on purpose, as counts and sizes are accepted in both forms.
  const UnitInfo info = info_of(R"({
      "version":" 3.2.1 ","ip":"192.168.1.20","tracks":"1200","albums":100.5,"artists":"40.49",
      "wavs":10,"flacs":"20.5","mp3s":-3,"aacs":"x",
      "capacity":"931.5 GB","used":"12.25GB",
      "USBTracks":7,"usbTracks":99,"usbAlbums":"2","usbArties":"3","serial":"B2-1"})");
  EXPECT_EQ(info.version, "3.2.1");
  EXPECT_EQ(info.tracks, 1200u);
  EXPECT_EQ(info.albums, 101u);  // halves away from zero
  EXPECT_EQ(info.artists, 40u);
  using F = std::vector<std::pair<std::string, std::uint64_t>>;
  // 20.5 rounds up to 21. The negative "mp3s" and the unreadable "aacs" leave no pair at all,
  // rather than a pair with a zero.
  EXPECT_EQ(info.formats, (F{{"WAV", 10}, {"FLAC", 21}}));
  // Sizes are not rounded as the counts are. Exact comparison works because 931.5 and 12.25 have
  // exact binary forms.
  EXPECT_EQ(info.capacityGb, 931.5);
  EXPECT_EQ(info.usedGb, 12.25);
  // "USBTracks" is tried before "usbTracks", so 7 is taken and 99 ignored.
  EXPECT_EQ(info.usbTracks, 7u);
  EXPECT_EQ(info.usbAlbums, 2u);
  // The value comes from the key "usbArties", a spelling that is accepted as well; correcting it
  // in the lookup would lose this count.
  EXPECT_EQ(info.usbArtists, 3u);
  // "ip" goes; the last member takes its place.
  EXPECT_EQ(json::dump(info.raw),
            R"({"version":" 3.2.1 ","serial":"B2-1","tracks":"1200","albums":100.5,"artists":"40.49",)"
            R"("wavs":10,"flacs":"20.5","mp3s":-3,"aacs":"x","capacity":"931.5 GB","used":"12.25GB",)"
            R"("USBTracks":7,"usbTracks":99,"usbAlbums":"2","usbArties":"3"})");
  // The raw part is spliced in from info.raw, whose content has just been checked, so this
  // comparison is about the named fields and their order.
  EXPECT_EQ(json::dump(info.to_json()),
            R"({"version":"3.2.1","tracks":1200,"albums":101,"artists":40,)"
            R"("formats":[["WAV",10],["FLAC",21]],"capacityGb":931.5,"usedGb":12.25,)"
            R"("usbTracks":7,"usbAlbums":2,"usbArtists":3,"raw":)" + json::dump(info.raw) + "}");
}

TEST(UnitInfo, EmptyReplyWritesNulls) {
  const UnitInfo info = info_of("{}");
  UnitInfo empty;
  // An empty reply still has an object as its raw value, so the expected info needs one set
  // explicitly before the two are compared.
  empty.raw = json::Value::object();
  EXPECT_EQ(info, empty);
  EXPECT_EQ(json::dump(info.to_json()),
            R"({"version":null,"tracks":null,"albums":null,"artists":null,"formats":[],)"
            R"("capacityGb":null,"usedGb":null,"usbTracks":null,"usbAlbums":null,"usbArtists":null,"raw":{}})");
}

TEST(UnitInfo, Fields) {
  // Each reply checks the fields named in its comment.
  {  // version only as non-blank text
    // A numeric version is not turned into the text "3"; it counts as no version.
    EXPECT_EQ(info_of(R"({"version":3})").version, std::nullopt);
    EXPECT_EQ(info_of(R"({"version":"  "})").version, std::nullopt);
    EXPECT_EQ(info_of(R"({"version":null})").version, std::nullopt);
  }
  {  // the USB spellings, first found first
    // The order of the keys in the reply does not matter: "USBAlbums" comes after "usbAlbums" here
    // and still wins with 4. For artists, "usbArtists" goes before "usbArties". The track count
    // 12.5 rounds to 13.
    const UnitInfo a = info_of(R"({"usbTracks":12.5,"usbAlbums":3,"USBAlbums":4,"usbArtists":5,"usbArties":6})");
    EXPECT_EQ(a.usbTracks, 13u);
    EXPECT_EQ(a.usbAlbums, 4u);
    EXPECT_EQ(a.usbArtists, 5u);
    // "none" holds no number, so the search moves on to "usbTracks" and gives 2. The -1 is a
    // number, so it ends the search and the 5 behind it is not used.
    const UnitInfo b = info_of(R"({"USBTracks":"none","usbTracks":2,"USBArtists":-1,"usbArtists":5})");
    EXPECT_EQ(b.usbTracks, 2u);
    EXPECT_EQ(b.usbArtists, std::nullopt);  // -1 decides
  }
  {  // sizes keep their fraction; a negative size is none
    const UnitInfo c = info_of(R"({"capacity":1863.02,"used":-1})");
    EXPECT_EQ(c.capacityGb, 1863.02);
    EXPECT_EQ(c.usedGb, std::nullopt);
  }
  {  // formats keep their order and leave out what is missing or unreadable
    using F = std::vector<std::pair<std::string, std::uint64_t>>;
    // The order is the fixed one of WAV, FLAC, MP3, AAC and not the reply's: "aacs" comes first in
    // the text but last in the result.
    EXPECT_EQ(info_of(R"({"aacs":1,"mp3s":"2.5","wavs":null})").formats, (F{{"MP3", 3}, {"AAC", 1}}));
  }
  {  // counts beyond 64 bits saturate rather than wrap
    // Converting a double beyond the range of a 64-bit integer is undefined in C++, so the limit
    // must be applied before the conversion. 2.5e19 lies above the maximum of about 1.8e19 and has
    // to give exactly that maximum.
    const UnitInfo d = info_of(R"({"tracks":1e30,"albums":"1e300","artists":18446744073709551615,"wavs":2.5e19})");
    EXPECT_EQ(d.tracks, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(d.albums, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(d.artists, std::numeric_limits<std::uint64_t>::max());
    // Element 0 is read next, so the test must stop here if the list is empty.
    ASSERT_EQ(d.formats.size(), 1u);
    EXPECT_EQ(d.formats[0].second, std::numeric_limits<std::uint64_t>::max());
    // An overflowing number in the reply text reads as null: no count.
    EXPECT_EQ(info_of(R"({"tracks":1e400})").tracks, std::nullopt);
  }
}

TEST(UnitInfo, RawWithoutIp) {
  // Removing "ip" moves the last member into its gap instead of shifting the rest: ip, b, c, d
  // becomes d, b, c. If "ip" is last, the others stay as they are. Only the exact top-level key
  // goes; "IP" and a nested "ip" are kept.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"a":1,"ip":"x","b":2,"c":3})", R"({"a":1,"c":3,"b":2})"},
      {R"({"ip":"x","b":2,"c":3,"d":4})", R"({"d":4,"b":2,"c":3})"},
      {R"({"a":1,"b":2,"ip":"x"})", R"({"a":1,"b":2})"},
      {R"({"a":1,"ip":"x","b":2})", R"({"a":1,"b":2})"},
      {R"({"ip":"x"})", R"({})"},
      {R"({"a":1,"IP":"x","b":{"ip":"y"}})", R"({"a":1,"IP":"x","b":{"ip":"y"}})"},
      {R"({"a":1,"b":2})", R"({"a":1,"b":2})"},
  };
  // The dumped text is compared because it also shows the order of the members.
  for (const auto& [reply, raw] : cases) EXPECT_EQ(json::dump(info_of(reply).raw), raw) << reply;
}

}  // namespace
