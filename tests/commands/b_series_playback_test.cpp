// ctest-label: bseries
// The B-series playback commands through the dispatcher: their targets, the
// seek rule, the wake rule and how often each request is tried.
#include "commands/b_series_playback.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "b_series_rig.hpp"
#include "kit/connected_session.hpp"

namespace {

using b_series_rig::invalid;
using b_series_rig::outcome;
using b_series_rig::Rig;
using commands::Reply;
using commands::seek_position;
using namespace std::chrono_literals;

constexpr const char* HELIX_REFUSAL = "The Helix doesn't do that.";

// The one target since the log was cleared, without its stamp, polls (a
// room's too) left out; the stamp must be the last parameter.
std::string only_target(const kit::FakeUnit& unit) {
  // Failures are returned as text in place of a target, so the caller's comparison prints what
  // went wrong, such as "0 requests" or the target with the misplaced stamp.
  std::vector<std::string> sent;
  for (const auto& t : unit.targets()) {
    const auto q = kit::b_series_query(t);
    // Once a room is chosen the session's polls can also ask for sonosStatus, so both words have
    // to be left out for the count to hold.
    if (!q || (q->word() != "status" && q->word() != "sonosStatus")) sent.push_back(t);
  }
  if (sent.size() != 1) return std::to_string(sent.size()) + " requests";
  const auto q = kit::b_series_query(sent[0]);
  if (!q || q->keys().back() != "time") return "not stamped last: " + sent[0];
  return kit::without_time_stamp(sent[0]);
}

TEST(SeekPosition, FiniteThenClampedThenRounded) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double fraction;
    std::optional<std::uint32_t> position;
  };
  // The result is the fraction times 1000, rounded: 0.0005 gives 0.5 and rounds up to 1, 0.0004
  // gives 0.4 and falls to 0, 0.9996 gives 999.6 and becomes 1000. Infinity has to be turned away
  // before the clamp, which would otherwise make it 1000.
  const Case cases[] = {
      {0.5, 500},   {0.0005, 1},   {0.0004, 0},     {-0.2, 0},       {1.7, 1000},
      {0.0, 0},     {-0.0, 0},     {1.0, 1000},     {0.9996, 1000},  {0.1234, 123},
      {inf, std::nullopt},         {-inf, std::nullopt},             {std::nan(""), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(seek_position(c.fraction), c.position) << c.fraction;
}

TEST(BSeriesPlayback, TargetsAndOneWakeEach) {
  Rig rig;
  ASSERT_TRUE(rig.session.connected());
  struct Case {
    const char* name;
    const char* args;
    const char* target;
  };
  // Playing sends the id as a bare key, queueing sends it as "id=". A CD track is 12000000 plus
  // its number, so 999999 gives 12999999, the last id of that range. With no room chosen, sonos is
  // 0.
  const Case cases[] = {
      {"viroziv_seek", R"({"fraction":0.5})", "/b2cgi.fcgi?seek&pos=500"},
      {"viroziv_seek", R"({"fraction":-0.2})", "/b2cgi.fcgi?seek&pos=0"},
      {"viroziv_seek", R"({"fraction":1.7})", "/b2cgi.fcgi?seek&pos=1000"},
      {"viroziv_seek", R"({"fraction":0.0005})", "/b2cgi.fcgi?seek&pos=1"},
      {"viroziv_set_shuffle", R"({"on":true})", "/b2cgi.fcgi?setRandom&random=1"},
      {"viroziv_set_shuffle", R"({"on":false})", "/b2cgi.fcgi?setRandom&random=0"},
      {"viroziv_play_item", R"({"id":1000001})", "/b2cgi.fcgi?playID&1000001&sonos=0"},
      {"viroziv_play_item", R"({"id":3000002})", "/b2cgi.fcgi?playID&3000002&sonos=0"},
      {"viroziv_play_item", R"({"id":6000003})", "/b2cgi.fcgi?playID&6000003&sonos=0"},
      {"viroziv_play_item", R"({"id":12000003})", "/b2cgi.fcgi?playID&12000003&sonos=0"},
      {"viroziv_queue", R"({"id":2000010})", "/b2cgi.fcgi?queueID&id=2000010&sonos=0"},
      {"viroziv_queue", R"({"id":4000003})", "/b2cgi.fcgi?queueID&id=4000003&sonos=0"},
      {"viroziv_play_cd", R"({"track":0})", "/b2cgi.fcgi?playID&12000000&sonos=0"},
      {"viroziv_play_cd", R"({"track":999999})", "/b2cgi.fcgi?playID&12999999&sonos=0"},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    Reply r;
    // Exactly one poll follows each command, so a change is looked up once, without a second
    // wake-up from the same call.
    EXPECT_EQ(rig.polls_after(c.name, c.args, &r), 1u) << c.name << c.args;
    EXPECT_EQ(outcome(r), "null") << c.name << c.args;
    EXPECT_EQ(only_target(rig.unit), c.target) << c.name << c.args;
  }
}

TEST(BSeriesPlayback, PlayRequestsCarryTheChosenRoom) {
  Rig rig;
  // Rooms are numbered from 1 in the order of this list, as 0 stands for the unit's own speakers.
  // Den is second, hence sonos=2 in the targets below.
  rig.unit.set_sonos(json::Value::array({"Kitchen", "Den"}));
  ASSERT_EQ(outcome(rig.call("helix_pick_zone", R"({"zone":"Den"})")), "null");
  struct Case {
    const char* name;
    const char* args;
    const char* target;
  };
  // Shuffle is in the table to show that its request carries no room even while one is chosen.
  const Case cases[] = {
      {"viroziv_play_item", R"({"id":2000001})", "/b2cgi.fcgi?playID&2000001&sonos=2"},
      {"viroziv_queue", R"({"id":1000001})", "/b2cgi.fcgi?queueID&id=1000001&sonos=2"},
      {"viroziv_play_cd", R"({"track":4})", "/b2cgi.fcgi?playID&12000004&sonos=2"},
      {"viroziv_set_shuffle", R"({"on":true})", "/b2cgi.fcgi?setRandom&random=1"},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call(c.name, c.args)), "null") << c.name;
    EXPECT_EQ(only_target(rig.unit), c.target) << c.name;
  }

  // A room keeps its own place in the track; the own-speakers rule comes
  // before the fraction is looked at.
  const std::string room_refusal =
      invalid("Dorvane can only move through a track on the Viroziv's own speakers.");
  // On the unit's own speakers NaN gets a different refusal, so getting the room's refusal for
  // both values proves which check comes first.
  for (const json::Value& fraction : {json::Value(0.5), json::Value(std::nan(""))}) {
    rig.unit.clear_log();
    Reply r;
    // The arguments are passed as a built value because JSON text has no way to write NaN.
    EXPECT_EQ(rig.polls_after("viroziv_seek", json::Value{{"fraction", fraction}}, &r), 1u);
    EXPECT_EQ(outcome(r), room_refusal);
    EXPECT_EQ(kit::command_counts(rig.unit).size(), 0u);
  }
}

TEST(BSeriesPlayback, RefusalsAndFailedRequestsStillWake) {
  Rig rig;
  struct Case {
    const char* name;
    json::Value args;
    std::string outcome;
  };
  // Artists, presets and CD tracks can be played but not queued, and 5000000 can be neither. Track
  // 1000000 makes 13000000, one past the CD range. Track 4294967295 makes 4306967295, which needs
  // 64 bits: in 32 it would wrap round to 11999999 and the message would show the wrong number.
  const Case cases[] = {
      {"viroziv_seek", {{"fraction", std::nan("")}}, invalid("That isn't a point in the track.")},
      {"viroziv_seek", {{"fraction", std::numeric_limits<double>::infinity()}},
       invalid("That isn't a point in the track.")},
      {"viroziv_queue", {{"id", 3000001}}, invalid("3000001 isn't something that can be queued.")},
      {"viroziv_queue", {{"id", 6000001}}, invalid("6000001 isn't something that can be queued.")},
      {"viroziv_queue", {{"id", 12000000}}, invalid("12000000 isn't something that can be queued.")},
      {"viroziv_queue", {{"id", 5000000}}, invalid("5000000 isn't something that can be queued.")},
      {"viroziv_play_item", {{"id", 5000000}}, invalid("5000000 isn't something that can be played.")},
      {"viroziv_play_item", {{"id", 999999}}, invalid("999999 isn't something that can be played.")},
      {"viroziv_play_cd", {{"track", 1000000}}, invalid("13000000 isn't something that can be played.")},
      {"viroziv_play_cd", {{"track", 4294967295u}},
       invalid("4306967295 isn't something that can be played.")},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    Reply r;
    // The wake belongs to the command having run, not to its success, so a refusal made before any
    // request still causes one poll.
    EXPECT_EQ(rig.polls_after(c.name, c.args, &r), 1u) << c.name << json::dump(c.args);
    EXPECT_EQ(outcome(r), c.outcome);
    // Polls are not among the counted commands, which is why this can be zero although the line
    // above saw one.
    EXPECT_EQ(kit::command_counts(rig.unit).size(), 0u) << c.name << " sent nothing";
  }

  // The other way to fail: here the request does go out and the unit answers with an error, and
  // the wake still follows.
  rig.library.fault("seek", kit::Reply::status_only(500));
  Reply r;
  EXPECT_EQ(rig.polls_after("viroziv_seek", R"({"fraction":0.25})", &r), 1u);
  EXPECT_EQ(outcome(r), R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})");
}

TEST(BSeriesPlayback, BridgeRejectionsNeitherRunNorWake) {
  Rig rig;
  struct Case {
    const char* name;
    const char* args;
    const char* text;
  };
  // These fail while the arguments are being read, before the command itself starts. A null id
  // counts as missing. Track 4294967296 is stopped here because it doesn't fit u32, while
  // 4294967295 gets through and is refused later by the range check.
  const Case cases[] = {
      {"viroziv_seek", "{}",
       "invalid args `fraction` for command `viroziv_seek`: command viroziv_seek missing required key fraction"},
      {"viroziv_seek", R"({"fraction":"0.5"})",
       "invalid args `fraction` for command `viroziv_seek`: invalid type: string \"0.5\", expected f64"},
      {"viroziv_set_shuffle", R"({"on":1})",
       "invalid args `on` for command `viroziv_set_shuffle`: invalid type: integer `1`, expected a boolean"},
      {"viroziv_play_item", R"({"id":-1})",
       "invalid args `id` for command `viroziv_play_item`: invalid value: integer `-1`, expected u64"},
      {"viroziv_queue", R"({"id":null})",
       "invalid args `id` for command `viroziv_queue`: command viroziv_queue missing required key id"},
      {"viroziv_play_cd", R"({"track":4294967296})",
       "invalid args `track` for command `viroziv_play_cd`: invalid value: integer `4294967296`, expected u32"},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    Reply r;
    // Zero polls here against one for a refusal is what separates arguments that couldn't be read
    // from a command that ran and said no.
    EXPECT_EQ(rig.polls_after(c.name, c.args, &r), 0u) << c.args;
    EXPECT_EQ(outcome(r), std::string("text ") + c.text);
    EXPECT_EQ(kit::command_counts(rig.unit).size(), 0u);
  }
}

TEST(BSeriesPlayback, AHelixIsRefusedAndStillWoken) {
  kit::FakeUnit helix;
  kit::ConnectedSession session(helix.addr(), kit::woken_only(),
                                b_series_rig::quick_client());
  ASSERT_TRUE(session.connected());
  struct Case {
    const char* name;
    const char* args;
    std::string outcome;
  };
  // The first five rows have valid arguments, so only the kind of unit can be what refuses them.
  const Case cases[] = {
      {"viroziv_seek", R"({"fraction":0.5})", invalid(HELIX_REFUSAL)},
      {"viroziv_set_shuffle", R"({"on":true})", invalid(HELIX_REFUSAL)},
      {"viroziv_play_item", R"({"id":2000001})", invalid(HELIX_REFUSAL)},
      {"viroziv_queue", R"({"id":2000001})", invalid(HELIX_REFUSAL)},
      {"viroziv_play_cd", R"({"track":0})", invalid(HELIX_REFUSAL)},
      // The id's kind is told before the family.
      {"viroziv_queue", R"({"id":3000001})", invalid("3000001 isn't something that can be queued.")},
      {"viroziv_play_item", R"({"id":5000000})", invalid("5000000 isn't something that can be played.")},
  };
  for (const auto& c : cases) {
    // Gives the poll from the previous row, or from connecting, time to arrive before the counts
    // are read. Otherwise it would be charged to this row.
    std::this_thread::sleep_for(50ms);
    const std::size_t before = kit::polls(helix);
    const std::size_t sent = helix.request_count();
    EXPECT_EQ(outcome(session.call(c.name, c.args)), c.outcome) << c.name;
    // The poll comes after the reply has been returned, so the counts are read only once it has
    // had time to reach the unit.
    std::this_thread::sleep_for(150ms);
    // All requests and polls are counted apart. Both rising by one means that the single request
    // was the poll and that the command itself sent nothing.
    EXPECT_EQ(helix.request_count() - sent, 1u) << c.name << ": only the wake-up's poll";
    EXPECT_EQ(kit::polls(helix) - before, 1u) << c.name;
  }
}

TEST(BSeriesPlayback, NotConnected) {
  kit::ConnectedSession session(std::nullopt, kit::woken_only());
  for (const char* name :
       {"viroziv_seek", "viroziv_set_shuffle", "viroziv_play_item", "viroziv_queue", "viroziv_play_cd"}) {
    // One object holds the arguments of all five commands, and each takes its own key from it. The
    // values are valid for each of them, 2000001 being both playable and queueable, so the missing
    // connection is the only thing left to refuse.
    EXPECT_EQ(outcome(session.call(name, R"({"fraction":0.5,"on":true,"id":2000001,"track":1})")),
              R"(rejected {"code":"notConnected","message":"Not connected to a Viroziv."})")
        << name;
  }
}

TEST(BSeriesPlayback, ChangesAreSentOnceWhenTheUnitMayHaveHeardThem) {
  Rig rig;
  struct Case {
    const char* name;
    const char* args;
    const char* word;
    std::size_t attempts;
  };
  // Silence doesn't tell whether the unit acted. Seek and shuffle set a fixed state, so sending
  // pos=500 again does no harm and they get three tries. Playing or queueing again could restart
  // an item or add it twice, so those are sent once.
  const Case cases[] = {
      {"viroziv_seek", R"({"fraction":0.5})", "seek", 3},
      {"viroziv_set_shuffle", R"({"on":true})", "setRandom", 3},
      {"viroziv_play_item", R"({"id":2000001})", "playID", 1},
      {"viroziv_queue", R"({"id":2000001})", "queueID", 1},
      {"viroziv_play_cd", R"({"track":2})", "playID", 1},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    rig.library.fault(c.word, kit::Reply::silence());
    EXPECT_EQ(outcome(rig.call(c.name, c.args)),
              R"(rejected {"code":"timeout","message":"The Viroziv took too long to answer."})")
        << c.name;
    EXPECT_EQ(kit::command_counts(rig.unit), (std::map<std::string, std::size_t>{{c.word, c.attempts}}))
        << c.name;
    // Two rows share the word playID, so each row removes its fault and the next one starts from a
    // unit that answers.
    rig.library.clear_fault(c.word);
  }
}

}  // namespace
