// ctest-label: unit
#include "helix/client/outputs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helix/client/helix_client.hpp"
#include "kit/io_thread.hpp"

namespace {

using helix::client::HelixClient;
using helix::client::HelixError;
using helix::client::SonosRoom;
using helix::model::DeviceAddr;
using helix::model::Status;

// Checks how the "sonos" list of a B-series status becomes numbered rooms, and how the client
// remembers an output and a radio trail for each unit. A room's id is its position in the raw list
// counted from 1, gaps included, and 0 stands for the unit's own speakers. choose_output() stores
// an id by name; with_outputs() then holds it against a new status, and either shows that room or
// resets the output to 0. These are plain calls that send no request, with j() parsing the JSON
// the cases are written in.
json::Value j(const char* text) { return json::Value::parse(text); }

// A name gives one room, whose id is its first active position. In ["Den","Hall","Den"] with flags
// [0,1,1], "Den" gets 3 because position 1 is inactive, yet it is listed ahead of "Hall" with 2.
TEST(SonosRooms, ActiveNamedEntriesBecomeRoomsInFirstOccurrenceOrder) {
  struct Case {
    const char* raw;
    std::vector<SonosRoom> rooms;
  };
  // The cases up to the empty list show that a missing or misshapen list means no rooms, not an
  // error.
  const Case cases[] = {
      {R"([])", {}},
      {R"("sonos")", {}},
      {R"({})", {}},
      {R"({"sonos":"Kitchen"})", {}},
      {R"({"sonos":{"0":"Kitchen"}})", {}},
      {R"({"sonos":[]})", {}},
      // Entries of other kinds keep their position.
      {R"({"sonos":["Kitchen",5,"Den"]})", {{"Kitchen", 1}, {"Den", 3}}},
      {R"({"sonos":[null,{"name":"x"},"Den"],"sonosActive":[true,true,true]})", {{"Den", 3}}},
      // Names are taken exactly, not trimmed; a different byte is another room.
      {R"({"sonos":[" Den","Den","den"]})", {{" Den", 1}, {"Den", 2}, {"den", 3}}},
      {R"({"sonos":["Den","Den"],"sonosActive":[false,true]})", {{"Den", 2}}},
      {R"({"sonos":["Den","Den"],"sonosActive":[false,false]})", {}},
      {R"({"sonos":["Den","Den"],"sonosActive":[true,true]})", {{"Den", 1}}},
      // The room stays where its name first stood, active or not.
      {R"({"sonos":["Den","Hall","Den"],"sonosActive":[0,1,1]})", {{"Den", 3}, {"Hall", 2}}},
      // Integers count unless 0; every other kind counts as active.
      {R"({"sonos":["a","b","c","d","e","f","g","h"],"sonosActive":[0,2,-1,0.0,"no",null,[],{}]})",
       {{"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}}},
      // Flags that do not line up one to one are ignored.
      {R"({"sonos":["Kitchen","Den"],"sonosActive":[false]})", {{"Kitchen", 1}, {"Den", 2}}},
      {R"({"sonos":["Kitchen","Den"],"sonosActive":[false,false,false]})", {{"Kitchen", 1}, {"Den", 2}}},
      {R"({"sonos":["Kitchen","Den"],"sonosActive":false})", {{"Kitchen", 1}, {"Den", 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(helix::client::sonos_rooms(j(c.raw)), c.rooms) << c.raw;
}

class OutputsTest : public ::testing::Test {
 protected:
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. The empty Status
  // lets the test run on after a failed parse without reading a value that isn't there.
  Status b_series(const char* raw) {
    auto s = Status::from_b_series_json(j(raw), "b2cgi.fcgi");
    EXPECT_TRUE(s) << raw;
    return s.value_or(Status{});
  }

  // Has to outlive the client, which is built on its executor.
  kit::IoThread io{1};
  HelixClient client{io.executor()};
  // Serves only as the key under which outputs and trails are stored; nothing connects to it.
  const DeviceAddr unit{"192.168.1.70", 80};
};

// with_outputs() has only the stored number to go by, so each case pairs such a number with a
// status and checks the zone shown, the zones offered and the number left behind.
TEST_F(OutputsTest, WithOutputsShowsTheChosenRoomOrFallsBackToTheSpeakers) {
  // The 5 in second place is no room but still takes up position 2, which makes "Den" number 3.
  const char* rooms = R"({"source":"library","volume":5,"random":true,"sonos":["Kitchen",5,"Den"]})";
  struct Case {
    const char* name;
    std::optional<std::uint32_t> stored;  // none: no entry
    const char* raw;
    std::string zone;
    std::uint32_t output_after;
    std::vector<std::string> zones;
  };
  // The speakers come first, and the entry that isn't a name is left out.
  const std::vector<std::string> both = {"Viroziv speakers", "Kitchen", "Den"};
  const Case cases[] = {
      {"no entry", std::nullopt, rooms, "Viroziv speakers", 0, both},
      {"speakers", 0, rooms, "Viroziv speakers", 0, both},
      {"first room", 1, rooms, "Kitchen", 1, both},
      {"third entry", 3, rooms, "Den", 3, both},
      {"entry without a name", 2, rooms, "Viroziv speakers", 0, both},
      {"past the end", 4, rooms, "Viroziv speakers", 0, both},
      {"stored 3, two entries", 3, R"({"source":"x","volume":5,"random":true,"sonos":["Kitchen","Den"]})",
       "Viroziv speakers", 0, both},
      {"room gone inactive", 1,
       R"({"source":"x","volume":5,"random":true,"sonos":["Kitchen","Den"],"sonosActive":[false,true]})",
       "Viroziv speakers", 0, {"Viroziv speakers", "Den"}},
      // The name at the stored position is the room; its id is where it first stood active.
      {"name twice", 2, R"({"source":"x","volume":5,"random":true,"sonos":["Den","Den"]})", "Den", 1,
       {"Viroziv speakers", "Den"}},
      {"no sonos list", 1, R"({"source":"x","volume":5,"random":true})", "Viroziv speakers", 0,
       {"Viroziv speakers"}},
  };
  for (const auto& c : cases) {
    // with_outputs() can change the stored output, so each case needs a client of its own.
    HelixClient fresh(io.executor());
    // The one-room list is made up to store any number under a known name. For "third entry" it
    // stores 3 as "Kitchen", and the status then shows "Den", which proves that the name used for
    // choosing isn't kept.
    if (c.stored) {
      ASSERT_TRUE(fresh.choose_output(unit, {{"Kitchen", *c.stored}}, "Kitchen")) << c.name;
    }
    const Status s = fresh.with_outputs(unit, b_series(c.raw));
    EXPECT_EQ(s.zone, c.zone) << c.name;
    EXPECT_EQ(s.zones, c.zones) << c.name;
    // Read after with_outputs(), which corrects the number. In "name twice" the stored 2 finds
    // "Den", whose id is 1, so 1 is left.
    EXPECT_EQ(fresh.output(unit), c.output_after) << c.name;
  }
}

// Names must match byte for byte, and a refusal changes nothing.
TEST_F(OutputsTest, ChooseOutputTakesExactNamesAndKeepsTheOutputOnARefusal) {
  const std::vector<SonosRoom> rooms = {{"Kitchen", 1}, {"Den", 3}, {"Den", 4}};
  EXPECT_EQ(client.output(unit), 0u);

  ASSERT_TRUE(client.choose_output(unit, rooms, "Den"));
  EXPECT_EQ(client.output(unit), 3u);  // the first room of that name

  struct Refused {
    const char* name;
    const char* message;
  };
  // Each differs from a valid name by case or a trailing space, or is empty. The message quotes
  // the name just as it was given.
  const Refused refused[] = {
      {"viroziv speakers", "There's no \"viroziv speakers\" to play to."},
      {"Viroziv speakers ", "There's no \"Viroziv speakers \" to play to."},
      {"kitchen", "There's no \"kitchen\" to play to."},
      {"", "There's no \"\" to play to."},
  };
  for (const auto& r : refused) {
    const auto result = client.choose_output(unit, rooms, r.name);
    ASSERT_FALSE(result) << r.name;
    EXPECT_EQ(result.error(), HelixError::invalid(r.message)) << r.name;
    // Still the 3 chosen before the loop.
    EXPECT_EQ(client.output(unit), 3u) << r.name;
  }

  // The speakers' name works although the list doesn't hold it, and it sets the output back to 0.
  ASSERT_TRUE(client.choose_output(unit, rooms, "Viroziv speakers"));
  EXPECT_EQ(client.output(unit), 0u);
  // A room named like the speakers is never reached by that name.
  ASSERT_TRUE(client.choose_output(unit, {{"Viroziv speakers", 2}}, "Viroziv speakers"));
  EXPECT_EQ(client.output(unit), 0u);

  // Units are kept apart by host and port.
  const DeviceAddr other{"192.168.1.70", 8080};
  // Same host, other port: choosing 1 here leaves the first unit at 0.
  ASSERT_TRUE(client.choose_output(other, rooms, "Kitchen"));
  EXPECT_EQ(client.output(other), 1u);
  EXPECT_EQ(client.output(unit), 0u);
}

// Follows one trail from absent through items only to crumbs. radio_crumbs() gives no value in the
// first two states, while trail() tells them apart.
TEST_F(OutputsTest, RadioCrumbsJoinTheTrailWithoutSpaces) {
  EXPECT_EQ(client.radio_crumbs(unit), std::nullopt);
  EXPECT_EQ(client.trail(unit), std::nullopt);

  client.set_trail_items(unit, {helix::model::RadioItem{"Jazz", std::nullopt, std::nullopt,
                                                        helix::model::RadioKind::folder}});
  // A trail without crumbs shows none.
  ASSERT_TRUE(client.trail(unit));
  EXPECT_EQ(client.radio_crumbs(unit), std::nullopt);

  // Setting the crumbs leaves the items alone; the count of 1 further down relies on that.
  client.set_trail_crumbs(unit, {"Top"});
  EXPECT_EQ(client.radio_crumbs(unit), "Top");
  // The callback gets the stored trail by reference, so the change lasts. Crumbs are joined with a
  // bare ">" and their own text isn't escaped, so "Jazz > Blues" keeps its spaces.
  client.with_trail(unit, [](helix::client::RadioTrail& t) { t.crumbs.push_back("Jazz > Blues"); });
  EXPECT_EQ(client.radio_crumbs(unit), "Top>Jazz > Blues");
  EXPECT_EQ(client.trail(unit)->items.size(), 1u);

  // with_trail() passes on what the callback returns. It also creates a missing entry, so trail()
  // then gives an empty trail and not nullopt.
  const std::size_t n = client.with_trail(DeviceAddr{"10.0.0.9", 80},
                                          [](helix::client::RadioTrail& t) { return t.crumbs.size(); });
  EXPECT_EQ(n, 0u);  // created empty
  EXPECT_EQ(client.trail(DeviceAddr{"10.0.0.9", 80}), helix::client::RadioTrail{});
}

}  // namespace
