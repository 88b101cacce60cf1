// ctest-label: model
#include "helix/model/listings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/parsed.hpp"

namespace {

using namespace helix::model;

using kit::parsed;

TEST(RadioItems, ElementRules) {
  struct Case {
    const char* element;
    RadioItem want;
  };
  const auto station = RadioKind::station;
  const auto folder = RadioKind::folder;
  const Case cases[] = {
      {R"("BBC Radio 3")", {"BBC Radio 3", std::nullopt, std::nullopt, station}},
      {"1071", {"1071", std::nullopt, std::nullopt, station}},
      {R"(" Rock &amp; Roll ")", {"Rock & Roll", std::nullopt, std::nullopt, station}},
      {"null", {"Unnamed station", std::nullopt, std::nullopt, station}},
      {R"({"name":"  ","desc":"x"})", {"Unnamed station", "x", std::nullopt, station}},
      {R"({"name":"Jazz &lt;24&gt;","desc":" Smooth &amp; cool ","logo":"https://l.example/j.png"})",
       {"Jazz <24>", "Smooth & cool", "https://l.example/j.png", station}},
      {R"({"name":"Genres","type":"DIR"})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","type":"dir"})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","type":"dir "})", {"Genres", std::nullopt, std::nullopt, station}},
      {R"({"name":"Genres","type":"station","flag":false})", {"Genres", std::nullopt, std::nullopt, station}},
      {R"({"name":"Genres","type":2,"flag":false})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","flag":false})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","flag":0})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","flag":"false"})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","flag":null})", {"Genres", std::nullopt, std::nullopt, folder}},
      {R"({"name":"Genres","flag":"yes"})", {"Genres", std::nullopt, std::nullopt, station}},
      {R"({"name":"Genres"})", {"Genres", std::nullopt, std::nullopt, station}},
      {R"({"name":"X","logo":"ftp://l.example/x.png"})", {"X", std::nullopt, std::nullopt, station}},
      {R"({"name":"X","logo":"/x.png"})", {"X", std::nullopt, std::nullopt, station}},
      {R"({"name":7,"desc":8})", {"7", "8", std::nullopt, station}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(radio_item_from_json(parsed(c.element)), c.want) << c.element;
}

// An empty object still yields an item, so positions in the result match those in the reply.
TEST(RadioItems, OnePerElementInOrderAndTheirJson) {
  auto items = radio_items_from_json(parsed(R"(["A",{"name":"B","type":"dir"},{}])"));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(json::dump(to_json(items)),
            R"([{"name":"A","desc":null,"logo":null,"kind":"station"},)"
            R"({"name":"B","desc":null,"logo":null,"kind":"folder"},)"
            R"({"name":"Unnamed station","desc":null,"logo":null,"kind":"station"}])");
  // An object at the top level is not treated as a list of one.
  EXPECT_TRUE(radio_items_from_json(parsed(R"({"name":"A"})")).empty());
}

// The first two elements would be folders under the rules of radio_item_from_json; here type and
// flag are ignored and desc is dropped, while name and logo are read the same way.
TEST(Favourites, AlwaysStationsWithoutDescription) {
  const std::pair<const char*, RadioItem> cases[] = {
      {R"({"name":"Folder","type":"dir","desc":"d","logo":"http://l.example/f.png"})",
       {"Folder", std::nullopt, "http://l.example/f.png", RadioKind::station}},
      {R"({"name":"Flagged","flag":false})", {"Flagged", std::nullopt, std::nullopt, RadioKind::station}},
      {R"("Bare &amp; plain")", {"Bare & plain", std::nullopt, std::nullopt, RadioKind::station}},
      {R"([])", {"Unnamed station", std::nullopt, std::nullopt, RadioKind::station}},
  };
  for (const auto& [element, want] : cases) EXPECT_EQ(favourites(parsed(element)), want) << element;
}

// Only a type equal to the number 2 makes a folder, also when written as "2" or " 2.0 "; the text
// "dir" does not. Elements without a usable name are dropped, so the fourteen elements give nine
// entries. Entities in names stay encoded, unlike in the radio lists.
TEST(Files, ElementRules) {
  const auto listing = parsed(R"([
    "loose.mp3",
    42,
    null,
    {"name":"Albums","type":2},
    {"name":"Live","type":"2"},
    {"name":"Live2","type":" 2.0 "},
    {"name":"track.flac","type":1},
    {"name":"notes.txt"},
    {"name":"Odd","type":"dir"},
    {"type":2},
    {"name":"  ","type":2},
    {"name":"Rock &amp; Roll","type":2},
    [],
    true
  ])");
  const std::vector<FileEntry> want = {
      {"loose.mp3", FileKind::file},   {"42", FileKind::file},
      {"Albums", FileKind::folder},    {"Live", FileKind::folder},
      {"Live2", FileKind::folder},     {"track.flac", FileKind::file},
      {"notes.txt", FileKind::file},   {"Odd", FileKind::file},
      {"Rock &amp; Roll", FileKind::folder},
  };
  const auto got = files_from_json(listing);
  EXPECT_EQ(got, want);
  // Picking the entries in reverse shows that to_json keeps the order it is given.
  EXPECT_EQ(json::dump(to_json(std::vector<FileEntry>{got[2], got[0]})),
            R"([{"name":"Albums","kind":"folder"},{"name":"loose.mp3","kind":"file"}])");
}

// No element is dropped, because a title's index stands for its place in the listing. The keys are
// tried in the order name, title, Track, and a blank value passes on to the next. When none
// serves, the title is "Track" and the place counted from 1, so the null in seventh place becomes
// "Track 7". Entities stay encoded.
TEST(Tracks, OneTitlePerElement) {
  const auto titles = tracks_from_json(parsed(R"([
    "Intro",
    {"duration":30},
    {"name":" Blue ","title":"ignored"},
    {"name":"","title":"Green"},
    {"Track":"Red"},
    {"track":"lower case is not read"},
    null,
    7,
    "Tom &amp; Jerry"
  ])"));
  const std::vector<std::string> want = {"Intro",   "Track 2", "Blue",    "Green",           "Red",
                                         "Track 6", "Track 7", "7",       "Tom &amp; Jerry"};
  EXPECT_EQ(titles, want);
  EXPECT_TRUE(tracks_from_json(parsed("{}")).empty());
}

// An entry needs an object with a numeric value, so noValue, textValue and notAnObject are skipped
// and four of seven remain. They keep the reply's order, with zBrightness ahead of autoStandby. An
// absent or blank label falls back to the key. A step of 0 or below is dropped, as are limits that
// are no number or overflow, such as "low" and 1e400.
TEST(Settings, EntriesInTheUnitsKeyOrder) {
  const auto settings = settings_from_json(parsed(R"({
    "zBrightness": {"value": 3, "label": "Brightness", "text": "Display", "min": 0, "max": 10, "step": 1},
    "autoStandby": {"value": "1", "min": "0", "max": "1", "step": 0},
    "noValue": {"label": "Skipped"},
    "textValue": {"value": "high"},
    "notAnObject": 5,
    "Mid": {"value": -2.5, "label": "  ", "step": -1, "min": "low"},
    "aLast": {"value": 0, "step": "0.5", "max": 1e400}
  })"));
  ASSERT_EQ(settings.size(), 4u);
  // The numbers are held as floating point, so 3 and "1" are written as 3.0 and 1.0.
  EXPECT_EQ(json::dump(to_json(settings)),
            R"([{"key":"zBrightness","label":"Brightness","text":"Display","value":3.0,"min":0.0,"max":10.0,"step":1.0},)"
            R"({"key":"autoStandby","label":"autoStandby","text":null,"value":1.0,"min":0.0,"max":1.0,"step":null},)"
            R"({"key":"Mid","label":"Mid","text":null,"value":-2.5,"min":null,"max":null,"step":null},)"
            R"({"key":"aLast","label":"aLast","text":null,"value":0.0,"min":null,"max":null,"step":0.5}])");
  // An array has no keys to name its settings, so it gives an empty list.
  EXPECT_TRUE(settings_from_json(parsed(R"([{"value":1}])")).empty());
}

}  // namespace
