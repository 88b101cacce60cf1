// ctest-label: unit
#include "helix/b_series/items.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/parsed.hpp"

namespace helix::b_series {
// googletest finds PrintTo by argument-dependent lookup, so it has to sit in Item's own namespace.
// A failed comparison then shows the item as JSON instead of raw bytes.
void PrintTo(const Item& it, std::ostream* os) { *os << json::dump(it.to_json()); }
}  // namespace helix::b_series

namespace {

using helix::b_series::Item;
using helix::b_series::ItemKind;
using helix::b_series::item;
using helix::b_series::items_from_json;
using helix::b_series::presets_from_json;
using helix::b_series::read_id;

using kit::parsed;

TEST(ItemKind, FromIdRanges) {
  // Each kind is checked at the first and last id of its million, so an off-by-one at either end
  // shows up. The millions starting at 5, 7 and 11 to 13 prove that gaps between kinds give other:
  // 5'999'999 is other, 6'000'000 is already a preset.
  const std::pair<std::uint64_t, ItemKind> cases[] = {
      {0, ItemKind::other},           {999'999, ItemKind::other},
      {1'000'000, ItemKind::album},   {1'999'999, ItemKind::album},
      {2'000'000, ItemKind::track},   {2'999'999, ItemKind::track},
      {3'000'000, ItemKind::artist},  {3'999'999, ItemKind::artist},
      {4'000'000, ItemKind::playlist}, {4'999'999, ItemKind::playlist},
      {5'000'000, ItemKind::other},   {5'100'000, ItemKind::other},
      {5'999'999, ItemKind::other},   {6'000'000, ItemKind::preset},
      {6'999'999, ItemKind::preset},  {7'000'000, ItemKind::other},
      {11'999'999, ItemKind::other},  {12'000'000, ItemKind::cdTrack},
      {12'999'999, ItemKind::cdTrack}, {13'000'000, ItemKind::other},
      {UINT64_MAX, ItemKind::other},
  };
  // The rows share one line of code, so the streamed id is what tells which row failed.
  for (const auto& [id, kind] : cases)
    EXPECT_EQ(ItemKind::from_id(id), kind) << id;
}

// Only a playlist's id gives a number; no other id may wrap into one.
TEST(ItemKind, PlaylistNumbers) {
  using Number = std::optional<std::uint64_t>;
  // The number is the id's offset from 4'000'000, so 4'000'003 gives 3. The ids just outside the
  // range matter because the arithmetic is unsigned: without a range check, 3'999'999 - 4'000'000
  // would wrap to UINT64_MAX instead of giving no number.
  const std::pair<std::uint64_t, Number> cases[] = {
      {4'000'000, 0},           {4'000'003, 3},           {4'999'999, 999'999},
      {3'999'999, std::nullopt}, {5'000'000, std::nullopt}, {5, std::nullopt},
      {0, std::nullopt},         {UINT64_MAX, std::nullopt},
  };
  for (const auto& [id, number] : cases) EXPECT_EQ(helix::b_series::playlist_number(id), number) << id;
}

TEST(ItemKind, JsonWords) {
  // These words are also what an item's JSON carries under "kind", so changing one changes the
  // output that JsonForm checks.
  const std::pair<ItemKind, std::string_view> cases[] = {
      {ItemKind::album, "album"},   {ItemKind::track, "track"},       {ItemKind::artist, "artist"},
      {ItemKind::playlist, "playlist"}, {ItemKind::preset, "preset"}, {ItemKind::cdTrack, "cdTrack"},
      {ItemKind::other, "other"},
  };
  for (const auto& [kind, word] : cases) EXPECT_EQ(kind.to_string(), word);
}

TEST(ItemId, Reading) {
  // An id is either a JSON integer that is not negative or text made of digits, with outer white
  // space trimmed and one leading plus allowed. The form decides, not the value: 1.0 and 1e6 are
  // whole numbers but are refused because they are written as floats. Leading zeros are harmless,
  // so "007" gives 7. Text one above UINT64_MAX gives no id rather than wrapping to 0.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"1000001", 1'000'001},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {R"("2000005")", 2'000'005},
      {R"(" 2000005 ")", 2'000'005},
      {R"("\u00a02000005\u3000")", 2'000'005},  // Unicode white space
      {R"("+42")", 42},
      {R"("007")", 7},
      {R"("18446744073709551615")", UINT64_MAX},
      {R"("18446744073709551616")", std::nullopt},  // beyond 64 bits
      {"18446744073709551616", std::nullopt},       // parsed as a float
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"1.0", std::nullopt},
      {"1e6", std::nullopt},
      {R"("-5")", std::nullopt},
      {R"("+")", std::nullopt},
      {R"("++5")", std::nullopt},
      {R"("+-5")", std::nullopt},
      {R"("12a")", std::nullopt},
      {R"("1 2")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("  ")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& [text, id] : cases) {
    // read_id takes a pointer, so the parsed value needs a name and must live until the call is
    // done.
    const json::Value v = parsed(text);
    EXPECT_EQ(read_id(&v), id) << text;
  }
  // A null pointer is valid input and reads as no id.
  EXPECT_EQ(read_id(nullptr), std::nullopt);
}

// One library entry as JSON text with the item it must become; std::nullopt means that the entry
// is left out altogether.
struct ItemCase {
  const char* entry;
  std::optional<Item> expected;
};

TEST(LibraryItem, Entries) {
  using K = ItemKind;
  // Item is filled by position: id, kind, name, artist, album, count. Artist and album have the
  // same type, so swapping them in a row still compiles. In the first row the album " Blue " is
  // trimmed and becomes the name; the album field then equals the name and is dropped, while the
  // artist stays. In the row for 1000002 the blank album is passed over and "name" wins over
  // "title", giving "N".
  const ItemCase cases[] = {
      // The kind's own key comes first.
      {R"({"id":1000001,"album":" Blue ","name":"x","artist":"Joni"})",
       Item{1'000'001, K::album, "Blue", "Joni", std::nullopt, std::nullopt}},
      {R"({"id":2000001,"title":"t","track":"River","album":"Blue","artist":"Joni","length":240})",
       Item{2'000'001, K::track, "River", "Joni", "Blue", 240}},
      {R"({"id":12000003,"name":"n","track":"Side A"})",
       Item{12'000'003, K::cdTrack, "Side A", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":3000001,"name":"n","artist":"Joni"})",
       Item{3'000'001, K::artist, "Joni", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":4000001,"track":"t","name":"Mix","length":"12"})",
       Item{4'000'001, K::playlist, "Mix", std::nullopt, std::nullopt, 12}},
      {R"({"id":6000002,"album":"a","name":"Radio 3"})",
       Item{6'000'002, K::preset, "Radio 3", std::nullopt, "a", std::nullopt}},
      {R"({"id":5100000,"name":"Odd"})",
       Item{5'100'000, K::other, "Odd", std::nullopt, std::nullopt, std::nullopt}},
      // Fallbacks in order: name, title, track, album, artist.
      {R"({"id":1000002,"album":"  ","title":"T","name":"N"})",
       Item{1'000'002, K::album, "N", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":1000003,"album":5,"title":"T"})",
       Item{1'000'003, K::album, "T", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":3000002,"artist":"","album":"Only album"})",
       Item{3'000'002, K::artist, "Only album", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":4000002,"artist":"Only artist"})",
       Item{4'000'002, K::playlist, "Only artist", std::nullopt, std::nullopt, std::nullopt}},
      // artist and album equal to the name are dropped, compared after trimming.
      {R"({"id":1000004,"album":"Same","artist":" Same "})",
       Item{1'000'004, K::album, "Same", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":2000002,"track":"Same","album":"Same\t","artist":"same"})",
       Item{2'000'002, K::track, "Same", "same", std::nullopt, std::nullopt}},
      {R"({"id":2000003,"track":"T","artist":7,"album":"  "})",
       Item{2'000'003, K::track, "T", std::nullopt, std::nullopt, std::nullopt}},
      // The id may be text; the count likewise, but only whole and not negative.
      {R"({"id":" 2000004 ","track":"T","length":" +3 "})",
       Item{2'000'004, K::track, "T", std::nullopt, std::nullopt, 3}},
      {R"({"id":2000005,"track":"T","length":-1})",
       Item{2'000'005, K::track, "T", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":2000006,"track":"T","length":3.5})",
       Item{2'000'006, K::track, "T", std::nullopt, std::nullopt, std::nullopt}},
      {R"({"id":2000007,"track":"T","length":"3 min"})",
       Item{2'000'007, K::track, "T", std::nullopt, std::nullopt, std::nullopt}},
      // Entities are the page's to show as typed.
      {R"({"id":1000005,"album":"R&amp;B"})",
       Item{1'000'005, K::album, "R&amp;B", std::nullopt, std::nullopt, std::nullopt}},
      // Left out: no readable id, or no name.
      {R"({"id":-5,"name":"x"})", std::nullopt},
      {R"({"id":1.5,"name":"x"})", std::nullopt},
      {R"({"id":"1000a","name":"x"})", std::nullopt},
      {R"({"name":"x"})", std::nullopt},
      {R"({"id":1000006})", std::nullopt},
      {R"({"id":1000007,"album":" ","name":"","title":null,"artist":["x"]})", std::nullopt},
      {R"("Blue")", std::nullopt},
      {"1000001", std::nullopt},
  };
  for (const auto& c : cases) {
    // Both sides are optionals, so one comparison covers the entries that give an item and those
    // that must give none.
    const auto got = item(parsed(c.entry));
    EXPECT_EQ(got, c.expected) << c.entry;
  }
}

TEST(LibraryItem, JsonForm) {
  // All six keys are written in a fixed order, and an absent artist, album or count appears as
  // null rather than being left out. The comparison is on the dumped text, so a change in key
  // order fails as well.
  const Item full{2'000'001, ItemKind::track, "River", "Joni", "Blue", 240};
  EXPECT_EQ(json::dump(full.to_json()),
            R"({"id":2000001,"kind":"track","name":"River","artist":"Joni","album":"Blue","count":240})");
  const Item bare{12'000'001, ItemKind::cdTrack, "A", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(json::dump(bare.to_json()),
            R"({"id":12000001,"kind":"cdTrack","name":"A","artist":null,"album":null,"count":null})");
  // The largest 64-bit value must come out digit for digit in both id and count. Passing through a
  // double would round it to 18446744073709551616.
  EXPECT_EQ(json::dump(Item{UINT64_MAX, ItemKind::other, "x", {}, {}, UINT64_MAX}.to_json()),
            R"({"id":18446744073709551615,"kind":"other","name":"x","artist":null,"album":null,"count":18446744073709551615})");
}

// Reduces a list to its ids so that the table rows stay short. A missing list stays std::nullopt
// and is not turned into an empty one, because the cases below rely on telling the two apart.
std::optional<std::vector<std::uint64_t>> ids(const std::optional<std::vector<Item>>& items) {
  if (!items) return std::nullopt;
  std::vector<std::uint64_t> out;
  for (const auto& it : *items) out.push_back(it.id);
  return out;
}

TEST(LibraryList, FindingTheList) {
  using Ids = std::optional<std::vector<std::uint64_t>>;
  // Only the value itself or an object's direct members are searched: in the row with "inner", the
  // nested array is ignored and the empty "tracks" is the list found. An empty array is a valid
  // list with no items, while a reply without such an array gives std::nullopt.
  const std::pair<const char*, Ids> cases[] = {
      {R"([{"id":1000001,"album":"A"},{"id":1000002,"album":"B"}])", Ids{{1'000'001, 1'000'002}}},
      {"[]", Ids{std::vector<std::uint64_t>{}}},
      // The first array member of an object, whatever comes before it.
      {R"({"count":2,"albums":[{"id":1000001,"album":"A"}],"more":[{"id":1000002,"album":"B"}]})",
       Ids{{1'000'001}}},
      {R"({"x":{"inner":[{"id":1000001,"album":"A"}]},"tracks":[]})", Ids{std::vector<std::uint64_t>{}}},
      // Unreadable entries are left out, the rest keep their order.
      {R"([{"id":1000002,"album":"B"},5,{"id":-1,"album":"C"},{"id":1000001,"album":"A"}])",
       Ids{{1'000'002, 1'000'001}}},
      {R"({"count":2,"name":"x"})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"x":{"inner":[]}})", std::nullopt},
      {R"("albums")", std::nullopt},
      {"null", std::nullopt},
      {"3", std::nullopt},
  };
  for (const auto& [reply, expected] : cases) {
    EXPECT_EQ(ids(items_from_json(parsed(reply))), expected) << reply;
    // Only the presence of a list is compared here. The contents can differ, since presets keep a
    // place for entries that items_from_json leaves out, such as the bare 5.
    EXPECT_EQ(presets_from_json(parsed(reply)).has_value(), expected.has_value()) << reply;
  }
}

// The unit counts positions over all its entries, so each item keeps its
// index in the unit's array, and the listing the array's length.
TEST(LibraryList, PlacesAreTheUnitsIndexes) {
  // The array has five entries. Index 0 has an id but no name, index 2 is bare text and index 4 is
  // an empty object, so only indexes 1 and 3 yield items. The length is still 5, and the reply's
  // own "total" of 9 plays no part in it.
  const auto listing = helix::b_series::listing_from_json(parsed(
      R"({"total":9,"items":[{"id":2000001},{"id":2000002,"track":"B"},"x",{"id":2000003,"track":"C"},{}]})"));
  ASSERT_TRUE(listing);
  EXPECT_EQ(ids(std::optional(listing->items)), (std::vector<std::uint64_t>{2'000'002, 2'000'003}));
  // places runs parallel to items: the second item, 2000003, stands at index 3 of the unit's
  // array. Using its index in items, 1, would point at 2000002 instead.
  EXPECT_EQ(listing->places, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(listing->length, 5u);
  const auto empty = helix::b_series::listing_from_json(parsed("[]"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->places.empty());
  EXPECT_EQ(empty->length, 0u);
}

TEST(Presets, Slots) {
  // An entry keeps its own id only if that is a preset id; otherwise it gets 6'000'000 plus its
  // zero-based index. "Track id" at index 2 carries a track's id and so becomes 6'000'002, while
  // "6000009" at index 4 is readable as text and stays.
  const auto presets = presets_from_json(parsed(R"({"n":1,"presets":[
      {"id":6000020,"name":" Radio 3 "},
      {"title":"No id"},
      {"id":2000001,"station":"Track id"},
      " Bare string ",
      {"id":"6000009","name":"  ","title":"","station":"Text id"},
      42,
      {"id":6000010,"name":7},
      ""
    ]})"));
  ASSERT_TRUE(presets);
  // Eight entries go in and eight come out: an entry without a usable name, such as 42 or the
  // empty text, keeps its slot with an empty name. Dropping it would be wrong here, although
  // items_from_json does so. Names are trimmed, and a blank "name" and "title" give way to
  // "station".
  const Item expected[] = {
      {6'000'020, ItemKind::preset, "Radio 3", {}, {}, {}},
      {6'000'001, ItemKind::preset, "No id", {}, {}, {}},
      {6'000'002, ItemKind::preset, "Track id", {}, {}, {}},
      {6'000'003, ItemKind::preset, "Bare string", {}, {}, {}},
      {6'000'009, ItemKind::preset, "Text id", {}, {}, {}},
      {6'000'005, ItemKind::preset, "", {}, {}, {}},
      {6'000'010, ItemKind::preset, "", {}, {}, {}},
      {6'000'007, ItemKind::preset, "", {}, {}, {}},
  };
  EXPECT_EQ(*presets, std::vector<Item>(std::begin(expected), std::end(expected)));
}

TEST(Presets, ArtistAlbumAndCountStayEmpty) {
  // A preset entry's "artist", "album" and "length" are not shown.
  const auto presets =
      presets_from_json(parsed(R"([{"id":6000001,"name":"P","artist":"A","album":"B","length":3}])"));
  ASSERT_TRUE(presets);
  // The size must be settled before element 0 is read, so this is an ASSERT and not an EXPECT.
  ASSERT_EQ(presets->size(), 1u);
  EXPECT_EQ((*presets)[0], (Item{6'000'001, ItemKind::preset, "P", {}, {}, {}}));
  // The list's JSON is a plain array of the items' own JSON form, with the three unset fields
  // written as null.
  EXPECT_EQ(json::dump(helix::b_series::to_json(*presets)),
            R"([{"id":6000001,"kind":"preset","name":"P","artist":null,"album":null,"count":null}])");
}

}  // namespace
