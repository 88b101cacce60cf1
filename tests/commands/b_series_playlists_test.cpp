// ctest-label: bseries
// A B-series unit's playlists through the dispatcher, against a scripted
// library whose playlists and plays are read back afterwards: listings,
// making, adding and removing with the re-read before each change, playing
// from a track with its fall-back, deleting, refusals that send nothing,
// attempt counts, and that none wakes the session.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "b_series_rig.hpp"
#include "commands/b_series_playlists.hpp"
#include "kit/command_rig.hpp"
#include "logging/log.hpp"

namespace {

using b_series_rig::invalid;
using b_series_rig::outcome;
using b_series_rig::Rig;
using commands::Reply;
using kit::LibraryPlay;
using Ids = std::vector<std::uint64_t>;
using Targets = std::vector<std::string>;
using namespace std::chrono_literals;

// Drives the playlist commands by name and JSON arguments and checks three things: the reply
// flattened to one text by outcome, the request targets the fake unit logged, and what the fake
// library holds or has played afterwards. Each test sets up its own units, so nothing carries over
// between tests, but inside a test playlists, plays and faults build up and later expectations
// rest on earlier calls. sent returns everything since the last clear_log, so the log is cleared
// before a step whose exact requests matter.
constexpr const char* NOT_CONNECTED =
    R"(rejected {"code":"notConnected","message":"Not connected to a Viroziv."})";
constexpr const char* TIMEOUT = R"(rejected {"code":"timeout","message":"The Viroziv took too long to answer."})";
constexpr const char* HTTP_500 =
    R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})";
// The reply when the playlist, read again, does not hold the given track at the given place.
const std::string CHANGED_PLAYLIST =
    invalid("The playlist has changed since it was opened. Open it again and try once more.");
// The reply when a fresh listing has no entry with both the given id and the given name.
const std::string CHANGED_PLAYLISTS = invalid("The playlists have changed. Look again and try once more.");

// Every request but the status reads since the log was cleared, stamps removed.
Targets sent(const kit::FakeUnit& unit) {
  Targets out;
  // The stamp has to go before a target can be compared with a literal. Checks on the query keys
  // use the unit's raw targets instead, where the time key is still present.
  for (const auto& t : kit::commands_sent(unit)) out.push_back(kit::without_time_stamp(t));
  return out;
}

// An id the library doesn't have gives an empty list, just as an empty playlist does.
Ids tracks_of(const kit::FakeLibrary& library, std::uint64_t playlist) {
  for (const auto& p : library.playlists())
    if (p.id == playlist) return p.tracks;
  return {};
}

// Twelve tracks, numbered 2,000,001 to 2,000,012.
void add_tracks(kit::FakeLibrary& library) {
  // On a fresh library this album gets the id 1000001, which the adding test uses to add the whole
  // album.
  const std::uint64_t album = library.add_album({.name = "Gold", .artist = "ABBA"});
  for (int i = 1; i <= 12; ++i)
    library.add_track({.name = "Track " + std::to_string(i), .artist = "ABBA", .album = album});
}

TEST(BSeriesPlaylists, ListingsAreTheUnitsAsTheyRead) {
  Rig rig;
  add_tracks(rig.library);
  // 2999999 is not among the tracks added above. The listing still counts it, so count is 3 while
  // the tracks reply shows two entries.
  rig.library.add_playlist({.id = 4000000, .name = "Road Trip", .tracks = {2000002, 2999999, 2000001}});
  // With no length listed, count has to come back as null; a 0 would tell the page that the
  // playlist is empty.
  rig.library.add_playlist({.id = 4000001, .name = "Quiet", .lists_length = false});
  rig.library.shape(kit::FakeLibrary::Shape::Object);

  // Replies are compared as dumped text, so the order of the fields and the explicit nulls are
  // part of what is checked.
  EXPECT_EQ(outcome(rig.call("viroziv_playlists")),
            R"([{"id":4000000,"kind":"playlist","name":"Road Trip","artist":null,"album":null,"count":3},)"
            R"({"id":4000001,"kind":"playlist","name":"Quiet","artist":null,"album":null,"count":null}])");
  // An entry the unit lists without a name cannot be shown and is left out.
  EXPECT_EQ(outcome(rig.call("viroziv_playlist_tracks", R"({"playlist":4000000})")),
            R"([{"id":2000002,"kind":"track","name":"Track 2","artist":"ABBA","album":"Gold","count":null},)"
            R"({"id":2000001,"kind":"track","name":"Track 1","artist":"ABBA","album":"Gold","count":null}])");
  // The id's kind is the unit's business.
  EXPECT_EQ(outcome(rig.call("viroziv_playlist_tracks", R"({"playlist":1000001})")), "[]");
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylists", "/b2cgi.fcgi?listplaylist&id=4000000",
                                     "/b2cgi.fcgi?listplaylist&id=1000001"}));
  EXPECT_EQ(kit::b_series_query(rig.unit.targets().back())->keys(),
            (std::vector<std::string>{"listplaylist", "id", "time"}));

  rig.library.fault("listplaylists", kit::Reply::text("<html>"));
  EXPECT_EQ(outcome(rig.call("viroziv_playlists")),
            R"(rejected {"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})");
  // A negative id fails while the arguments are being read, so the reply is bare text and not a
  // rejection object with a code.
  EXPECT_EQ(outcome(rig.call("viroziv_playlist_tracks", R"({"playlist":-1})")),
            "text invalid args `playlist` for command `viroziv_playlist_tracks`: invalid value: integer `-1`, "
            "expected u64");
}

// Making a playlist takes two requests: newPlaylist, then a listing that is searched for the name
// to find the new id. Names may repeat, so the last match has to win: with 4000000 and 4000001
// both called Road Trip, the first match would hand the page the old playlist.
TEST(BSeriesPlaylists, ANewPlaylistIsTheLastListedUnderItsName) {
  Rig rig;
  rig.library.add_playlist({.id = 4000000, .name = "Road Trip", .tracks = {2000001}});

  // The reply is the newer of the two that bear the name.
  EXPECT_EQ(outcome(rig.call("viroziv_new_playlist", R"({"name":" \u00a0Road Trip\t"})")),
            R"({"id":4000001,"kind":"playlist","name":"Road Trip","artist":null,"album":null,"count":0})");
  // The blanks, the no-break space and the tab around the name are trimmed before it is sent; the
  // space inside stays and goes out as %20.
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?newPlaylist&name=Road%20Trip", "/b2cgi.fcgi?listplaylists"}));
  // Here the time stamp stands before the name, whereas in the other key checks it comes last.
  EXPECT_EQ(kit::b_series_query(kit::commands_sent(rig.unit).front())->keys(),
            (std::vector<std::string>{"newPlaylist", "time", "name"}));
  ASSERT_EQ(rig.library.playlists().size(), 2u);
  EXPECT_EQ(rig.library.playlists().back().name, "Road Trip");

  // The unit's command words and separators in a name reach it as text.
  const Reply odd = rig.call("viroziv_new_playlist", R"({"name":"status & listplaylists=1"})");
  EXPECT_EQ(outcome(odd), R"({"id":4000002,"kind":"playlist","name":"status & listplaylists=1",)"
                          R"("artist":null,"album":null,"count":0})");
  // The last target is the listing that follows the creation, so the creation itself is the one
  // before it.
  const std::string target = rig.unit.targets().at(rig.unit.targets().size() - 2);
  // Besides the separators, the first letter of each command word is escaped: status goes out as
  // %73tatus and listplaylists as %6Cistplaylists. Ordinary percent encoding leaves letters alone,
  // and the words would then stand in the target as they are.
  EXPECT_EQ(target.substr(target.find("&name=")), "&name=%73tatus%20%26%20%6Cistplaylists%3D1");

  // Accepted, yet nothing made: the name is compared byte for byte.
  rig.library.creates_nothing(true);
  rig.unit.clear_log();
  // Road Trip is listed twice by now, so a comparison that ignored case would report an older
  // playlist as the one just made.
  EXPECT_EQ(outcome(rig.call("viroziv_new_playlist", R"({"name":" ROAD TRIP "})")),
            invalid("The Viroziv didn't make \"ROAD TRIP\"."));
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?newPlaylist&name=ROAD%20TRIP", "/b2cgi.fcgi?listplaylists"}));

  rig.unit.clear_log();
  for (const char* args : {R"({"name":""})", R"({"name":"  \t\u3000\n"})"})
    EXPECT_EQ(outcome(rig.call("viroziv_new_playlist", args)), invalid("A playlist needs a name.")) << args;
  EXPECT_TRUE(sent(rig.unit).empty());

  // A refused creation ends it there.
  rig.library.fault("newPlaylist", kit::Reply::status_only(500));
  EXPECT_EQ(outcome(rig.call("viroziv_new_playlist", R"({"name":"Road Trip"})")), HTTP_500);
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?newPlaylist&name=Road%20Trip"}));
  // The first playlist and the two made above. Neither the creation that made nothing nor the
  // refused ones added to them.
  EXPECT_EQ(rig.library.playlists().size(), 3u);
}

TEST(BSeriesPlaylists, AddingGoesToTheEndOfThePlaylistTheUnitStillLists) {
  Rig rig;
  add_tracks(rig.library);
  for (std::uint64_t id = 4000000; id < 4000003; ++id) rig.library.add_playlist({.id = id, .name = "Other"});
  const Ids twelve{2000001, 2000002, 2000003, 2000004, 2000005, 2000006,
                   2000007, 2000008, 2000009, 2000010, 2000011, 2000012};
  rig.library.add_playlist({.id = 4000003, .name = "Road Trip", .tracks = twelve});

  // The listing's length is the end.
  EXPECT_EQ(outcome(rig.call("viroziv_add_to_playlist", R"({"id":2000010,"playlist":4000003})")), "null");
  // The change names the playlist by its number, the id less 4000000, so 4000003 becomes 3.
  // Indexes start at 0, so twelve tracks fill 0 to 11 and the end is 12.
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylists",
                                     "/b2cgi.fcgi?addIdToPlaylist&id=2000010&playlist=3&index=12"}));
  EXPECT_EQ(kit::b_series_query(rig.unit.targets().back())->keys(),
            (std::vector<std::string>{"addIdToPlaylist", "id", "playlist", "index", "time"}));
  // 2000010 is already in the playlist. Adding it again appends a second copy; duplicates are not
  // refused.
  Ids expected = twelve;
  expected.push_back(2000010);
  EXPECT_EQ(tracks_of(rig.library, 4000003), expected);

  // With no length listed the playlist is read, and its end is the unit's
  // count of its entries, the unreadable one among them.
  rig.library.add_playlist({.id = 4000004,
                            .name = "Night",
                            .tracks = {2000001, 2000002, 2999999, 2000003, 2000004, 2000005, 2000006},
                            .lists_length = false});
  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_add_to_playlist", R"({"id":2000012,"playlist":4000004})")), "null");
  // The seven entries include 2999999, so the end is 7. Counting just the six readable ones would
  // give 6 and put the new track in front of 2000006.
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylists", "/b2cgi.fcgi?listplaylist&id=4000004",
                                     "/b2cgi.fcgi?addIdToPlaylist&id=2000012&playlist=4&index=7"}));
  EXPECT_EQ(tracks_of(rig.library, 4000004),
            (Ids{2000001, 2000002, 2999999, 2000003, 2000004, 2000005, 2000006, 2000012}));

  // An album brings its tracks.
  rig.unit.clear_log();
  // One request with the album's id is enough, and the unit spreads it into tracks. The playlist
  // is empty, so the index is 0, and 4000000 gives playlist number 0.
  EXPECT_EQ(outcome(rig.call("viroziv_add_to_playlist", R"({"id":1000001,"playlist":4000000})")), "null");
  EXPECT_EQ(sent(rig.unit).back(), "/b2cgi.fcgi?addIdToPlaylist&id=1000001&playlist=0&index=0");
  EXPECT_EQ(tracks_of(rig.library, 4000000), twelve);
}

TEST(BSeriesPlaylists, AddingRefusesWhatCannotGoInOrIsGone) {
  Rig rig;
  add_tracks(rig.library);
  rig.library.add_playlist({.id = 4000001, .name = "Road Trip"});
  // Not expected from a unit, yet no playlist number can be made of it.
  rig.library.add_playlist({.id = 5, .name = "Odd"});

  // The kind is read from the id's millions, before a request goes out. The whole number of
  // millions counts: by its last digit alone, 12000001 would pass for a track. A playlist can't go
  // into a playlist either, not even into itself.
  for (const char* args : {R"({"id":3000001,"playlist":4000001})", R"({"id":4000001,"playlist":4000001})",
                           R"({"id":6000001,"playlist":4000001})", R"({"id":12000001,"playlist":4000001})",
                           R"({"id":5000000,"playlist":4000001})"})
    EXPECT_EQ(outcome(rig.call("viroziv_add_to_playlist", args)),
              invalid("Only a track or an album can go in a playlist."))
        << args;
  EXPECT_TRUE(sent(rig.unit).empty());

  struct Case {
    const char* args;
    std::string reply;
  };
  // Both cases need the listing first. 4000009 is not in it; 5 is, and is refused only once its
  // playlist number has to be worked out.
  const Case cases[] = {
      {R"({"id":2000001,"playlist":4000009})", invalid("That playlist isn't there any more.")},
      {R"({"id":2000001,"playlist":5})", invalid("That isn't a playlist.")},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_add_to_playlist", c.args)), c.reply) << c.args;
    EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylists"})) << c.args;
  }

  // A failed read ends it before the change.
  rig.library.add_playlist({.id = 4000002, .name = "Night", .lists_length = false});
  // Night lists no length, so its end has to be found by reading it. When that read fails there is
  // no index to add at, and the read's error becomes the reply.
  rig.library.fault("listplaylist", kit::Reply::status_only(500));
  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_add_to_playlist", R"({"id":2000001,"playlist":4000002})")), HTTP_500);
  EXPECT_EQ(kit::command_count(rig.unit, "addIdToPlaylist"), 0u);
  for (const auto& p : rig.library.playlists()) EXPECT_TRUE(p.tracks.empty()) << p.name;
}

// The command reads the playlist again, counts the place along the entries that have a name, and
// checks that the given track stands there. It then sends the unit that entry's index in the full
// list. On a mismatch the read is the only request and the playlist stays as it was.
TEST(BSeriesPlaylists, RemovingTakesOutTheTrackThePageShowedAtThatPlace) {
  struct Case {
    Ids tracks;  // 2,999,999 lists without a name
    // Starts at 0 and is read as a 32-bit number. The largest one, 4294967295, is still taken as
    // an argument and then simply lies past the end.
    std::uint64_t place;
    std::uint64_t track;
    std::string reply;
    std::string index;  // sent; "" when nothing is
    Ids after;
  };
  const std::string null = "null";
  // In {2000001, 2999999, 2000001, 2000002} the named entries sit at the unit's indexes 0, 2 and
  // 3, so place 1 is index 2. A search by id alone would stop at index 0 and remove the wrong
  // copy. In {2999999, 2000001} there is just one named entry, at place 0, so place 1 is refused
  // even though the unit has that very track at index 1.
  const Case cases[] = {
      {{2000001, 2000002, 2000003}, 1, 2000002, null, "1", {2000001, 2000003}},
      {{2000001, 2000002, 2000003}, 0, 2000001, null, "0", {2000002, 2000003}},
      {{2000001, 2000002, 2000003}, 3, 2000003, CHANGED_PLAYLIST, "", {2000001, 2000002, 2000003}},
      {{2000001, 2000002, 2000003}, 0, 2000002, CHANGED_PLAYLIST, "", {2000001, 2000002, 2000003}},
      {{2000001, 2000002, 2000003}, 4294967295, 2000001, CHANGED_PLAYLIST, "", {2000001, 2000002, 2000003}},
      {{}, 0, 2000001, CHANGED_PLAYLIST, "", {}},
      // The page never saw the unreadable entry, so its places skip it; the
      // unit is sent its own index of the track the page meant.
      {{2999999, 2000001, 2000002}, 1, 2000002, null, "2", {2999999, 2000001}},
      {{2000001, 2999999, 2000001, 2000002}, 1, 2000001, null, "2", {2000001, 2999999, 2000002}},
      {{2999999, 2000001}, 1, 2000001, CHANGED_PLAYLIST, "", {2999999, 2000001}},
  };
  Rig rig;
  add_tracks(rig.library);
  // Each case gets a playlist of its own, so a removal in one row can't disturb the next.
  std::uint64_t playlist = 4000003;
  for (const auto& c : cases) {
    const json::Value args{{"playlist", playlist}, {"place", c.place}, {"track", c.track}};
    rig.library.add_playlist({.id = playlist, .name = "Road Trip", .tracks = c.tracks});
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_remove_from_playlist", args)), c.reply) << json::dump(args);
    Targets expected{"/b2cgi.fcgi?listplaylist&id=" + std::to_string(playlist)};
    // The read takes the full id but the delete takes the playlist number, so 4000003 goes out as
    // playlist=3.
    if (!c.index.empty())
      expected.push_back("/b2cgi.fcgi?deletePlaylistIndex&playlist=" + std::to_string(playlist - 4000000) +
                         "&index=" + c.index);
    EXPECT_EQ(sent(rig.unit), expected) << json::dump(args);
    EXPECT_EQ(tracks_of(rig.library, playlist), c.after) << json::dump(args);
    ++playlist;
  }

  rig.unit.clear_log();
  // 3999999 and 5000000 lie just outside the playlist ids on either side. Unlike in adding, the
  // kind is checked here before the first request.
  for (const char* args : {R"({"playlist":2000001,"place":0,"track":2000001})",
                           R"({"playlist":3999999,"place":0,"track":2000001})",
                           R"({"playlist":5000000,"place":0,"track":2000001})"})
    EXPECT_EQ(outcome(rig.call("viroziv_remove_from_playlist", args)), invalid("That isn't a playlist.")) << args;
  EXPECT_TRUE(sent(rig.unit).empty());

  rig.library.fault("listplaylist", kit::Reply::status_only(500));
  EXPECT_EQ(outcome(rig.call("viroziv_remove_from_playlist", R"({"playlist":4000003,"place":0,"track":2000002})")),
            HTTP_500);
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylist&id=4000003"}));
  EXPECT_EQ(outcome(rig.call("viroziv_remove_from_playlist", R"({"playlist":4000003,"place":-1,"track":2000002})")),
            "text invalid args `place` for command `viroziv_remove_from_playlist`: invalid value: integer `-1`, "
            "expected u32");
}

// startPlaylist carries the full playlist id, the track and the room. If the unit refuses it with
// an HTTP error status, the client logs one Info line and sends playID for the track with the same
// room.
TEST(BSeriesPlaylists, PlayingFromATrackFallsBackToTheTrackAlone) {
  Rig rig;
  add_tracks(rig.library);
  rig.library.add_playlist({.id = 4000003, .name = "Road Trip", .tracks = {2000001, 2000010}});
  // Keeps the client's Info lines alone, so that lines at other levels don't upset the counts
  // below.
  const auto fall_backs = [](const logging::Capture& capture) {
    std::vector<logging::Line> lines;
    for (const auto& line : capture.lines("dorvane_lib::helix::client"))
      if (line.level == logging::Level::Info) lines.push_back(line);
    return lines;
  };
  const char* args = R"({"playlist":4000003,"track":2000010})";

  {
    logging::Capture capture;
    EXPECT_EQ(outcome(rig.call("viroziv_play_playlist_from", args)), "null");
    // No room has been picked yet, which goes out as sonos=0.
    EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?startPlaylist&playlist=4000003&id=2000010&sonos=0"}));
    EXPECT_EQ(rig.library.plays(), (std::vector<LibraryPlay>{{4000003, 2000010, 0}}));
    EXPECT_TRUE(fall_backs(capture).empty());
  }

  // Refused with an HTTP status: one line, then the track alone on the
  // chosen room.
  rig.unit.set_sonos(json::Value::array({"Kitchen", "Den"}));
  // Den is the second room in the list, so it is sent as 2. The pick may send requests too, hence
  // the clear_log before the next play.
  ASSERT_EQ(outcome(rig.call("helix_pick_zone", R"({"zone":"Den"})")), "null");
  rig.library.fault("startPlaylist", kit::Reply::status_only(500));
  {
    logging::Capture capture;
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_play_playlist_from", args)), "null");
    EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?startPlaylist&playlist=4000003&id=2000010&sonos=2",
                                       "/b2cgi.fcgi?playID&2000010&sonos=2"}));
    EXPECT_EQ(fall_backs(capture),
              (std::vector<logging::Line>{{logging::Level::Info, "dorvane_lib::helix::client",
                                           "The unit refused startPlaylist (HTTP 500); playing the track alone."}}));
    // plays keeps what earlier steps started. The refused startPlaylist left no entry, and the
    // fall-back's entry has 0 for its playlist.
    EXPECT_EQ(rig.library.plays(), (std::vector<LibraryPlay>{{4000003, 2000010, 0}, {0, 2000010, 2}}));
  }
  // The fall-back's own failure is the reply.
  rig.library.fault("startPlaylist", kit::Reply::status_only(404));
  rig.library.fault("playID", kit::Reply::status_only(503));
  {
    logging::Capture capture;
    EXPECT_EQ(outcome(rig.call("viroziv_play_playlist_from", args)),
              R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 503)."})");
    ASSERT_EQ(fall_backs(capture).size(), 1u);
    EXPECT_EQ(fall_backs(capture)[0].message, "The unit refused startPlaylist (HTTP 404); playing the track alone.");
  }
  rig.library.clear_fault("playID");

  // No answer is no refusal: the track is not played alone.
  rig.library.fault("startPlaylist", kit::Reply::silence());
  {
    logging::Capture capture;
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_play_playlist_from", args)), TIMEOUT);
    // A unit that stays silent may have heard the request, so it is neither repeated nor followed
    // by playID.
    EXPECT_EQ(kit::command_counts(rig.unit), (std::map<std::string, std::size_t>{{"startPlaylist", 1}}));
    EXPECT_TRUE(fall_backs(capture).empty());
  }
  rig.library.clear_fault("startPlaylist");

  // Only the kinds are checked, before anything is sent.
  rig.unit.clear_log();
  // An album for a track, a track for a playlist, and ids of neither kind.
  for (const char* refused : {R"({"playlist":4000003,"track":1000001})", R"({"playlist":2000010,"track":2000010})",
                              R"({"playlist":4000003,"track":12000001})", R"({"playlist":5,"track":2000010})"})
    EXPECT_EQ(outcome(rig.call("viroziv_play_playlist_from", refused)),
              invalid("That isn't a track in a playlist."))
        << refused;
  EXPECT_TRUE(sent(rig.unit).empty());
  // Nor is the track looked for in the playlist.
  EXPECT_EQ(outcome(rig.call("viroziv_play_playlist_from", R"({"playlist":4000003,"track":2000005})")), "null");
  // The first start, one fall-back and the call just above; the two failed calls in between played
  // nothing.
  EXPECT_EQ(rig.library.plays().size(), 3u);
}

// Deleting lists the playlists again and needs an entry whose id and name both match before it
// sends deleteID.
TEST(BSeriesPlaylists, DeletingNeedsTheVeryPlaylistThePageShowed) {
  Rig rig;
  rig.library.add_playlist({.id = 4000001, .name = "Road Trip"});
  rig.library.add_playlist({.id = 4000002, .name = "Night"});

  // A difference in case, a trailing space, another playlist's name, and an unknown id with a name
  // that does exist. The name is not trimmed here, as it is when making a playlist.
  for (const char* args : {R"({"playlist":4000001,"name":"road trip"})", R"({"playlist":4000001,"name":"Road Trip "})",
                           R"({"playlist":4000001,"name":"Night"})", R"({"playlist":4000009,"name":"Road Trip"})"}) {
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_delete_playlist", args)), CHANGED_PLAYLISTS) << args;
    EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylists"})) << args;
  }
  rig.unit.clear_log();
  for (const char* args : {R"({"playlist":2000001,"name":"Road Trip"})", R"({"playlist":5,"name":"Odd"})"})
    EXPECT_EQ(outcome(rig.call("viroziv_delete_playlist", args)), invalid("That isn't a playlist.")) << args;
  EXPECT_TRUE(sent(rig.unit).empty());
  EXPECT_EQ(rig.library.playlists().size(), 2u);

  EXPECT_EQ(outcome(rig.call("viroziv_delete_playlist", R"({"playlist":4000001,"name":"Road Trip"})")), "null");
  // deleteID takes the full id, unlike the commands that change a playlist's entries, which take
  // its number.
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylists", "/b2cgi.fcgi?deleteID&id=4000001"}));
  ASSERT_EQ(rig.library.playlists().size(), 1u);
  EXPECT_EQ(rig.library.playlists()[0].name, "Night");
}

struct Command {
  const char* name;
  const char* args;
  const char* word;      // the request that stays unanswered
  // Three is the first try plus one for each of the two waits in quick_client. A change gets one
  // try, since a second could add, remove or play twice.
  std::size_t attempts;  // by a unit that takes the request and stays silent
};
// The tests run these rows in order on one library, so the order matters: deleting comes last
// because the rows before it need 4000001 and its track.
const Command COMMANDS[] = {
    {"viroziv_playlists", "{}", "listplaylists", 3},
    {"viroziv_playlist_tracks", R"({"playlist":4000001})", "listplaylist", 3},
    {"viroziv_new_playlist", R"({"name":"Road Trip"})", "newPlaylist", 1},
    {"viroziv_add_to_playlist", R"({"id":2000001,"playlist":4000001})", "addIdToPlaylist", 1},
    {"viroziv_remove_from_playlist", R"({"playlist":4000001,"place":0,"track":2000001})", "deletePlaylistIndex", 1},
    {"viroziv_play_playlist_from", R"({"playlist":4000001,"track":2000001})", "startPlaylist", 1},
    {"viroziv_delete_playlist", R"({"playlist":4000001,"name":"Road Trip"})", "deleteID", 1},
};

// Silencing just the row's own word lets the reads in front of a change succeed, so it is the
// change itself that times out.
TEST(BSeriesPlaylists, AChangeIsNeverSentTwiceToAUnitThatMayHaveHeardIt) {
  Rig rig;
  add_tracks(rig.library);
  rig.library.add_playlist({.id = 4000001, .name = "Road Trip", .tracks = {2000001}});
  for (const auto& c : COMMANDS) {
    rig.library.fault(c.word, kit::Reply::silence());
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call(c.name, c.args)), TIMEOUT) << c.name;
    EXPECT_EQ(kit::command_count(rig.unit, c.word), c.attempts) << c.name;
    // Without this, the silence set for the two listings would make later rows time out at their
    // first read, before their own word was sent.
    rig.library.clear_fault(c.word);
  }
  // The reads before a change are tried again.
  rig.library.fault("listplaylists", kit::Reply::silence());
  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_delete_playlist", R"({"playlist":4000001,"name":"Road Trip"})")), TIMEOUT);
  // deleteID is missing from the counts: once the read has used up its three tries, no change
  // follows.
  EXPECT_EQ(kit::command_counts(rig.unit), (std::map<std::string, std::size_t>{{"listplaylists", 3}}));
  EXPECT_EQ(rig.library.playlists().size(), 1u);
}

TEST(BSeriesPlaylists, NoneWakesTheSession) {
  Rig rig;
  add_tracks(rig.library);
  rig.library.add_playlist({.id = 4000001, .name = "Road Trip", .tracks = {2000001}});
  for (const auto& c : COMMANDS) {
    Reply r;
    EXPECT_EQ(rig.polls_after(c.name, c.args, &r), 0u) << c.name;
    // A command refused early would not wake the session either, so each row has to have gone
    // through for its zero to count.
    EXPECT_NE(r.kind, Reply::Kind::Rejection) << c.name << outcome(r);
  }
  // Nor when refused, or on the fall-back.
  rig.library.fault("startPlaylist", kit::Reply::status_only(500));
  EXPECT_EQ(rig.polls_after("viroziv_play_playlist_from", R"({"playlist":4000001,"track":2000001})"), 0u);
  EXPECT_EQ(rig.polls_after("viroziv_new_playlist", R"({"name":" "})"), 0u);
  // The first play comes from the table's row, the second from the fall-back after the fault.
  EXPECT_EQ(rig.library.plays(), (std::vector<LibraryPlay>{{4000001, 2000001, 0}, {0, 2000001, 0}}));
}

TEST(BSeriesPlaylists, AHelixOrNoUnitIsRefused) {
  kit::FakeUnit helix;
  kit::ConnectedSession session(helix.addr(), kit::woken_only(), b_series_rig::quick_client());
  ASSERT_TRUE(session.connected());
  kit::ConnectedSession none(std::nullopt, kit::woken_only());
  // Gives the requests made on connecting time to finish, so that whatever the log holds
  // afterwards was sent by a command.
  std::this_thread::sleep_for(50ms);
  helix.clear_log();
  for (const auto& c : COMMANDS) {
    EXPECT_EQ(outcome(session.call(c.name, c.args)), invalid("The Helix doesn't do that.")) << c.name;
    EXPECT_EQ(outcome(none.call(c.name, c.args)), NOT_CONNECTED) << c.name;
  }
  EXPECT_TRUE(helix.targets().empty());
  // Refusing the input comes before refusing the family.
  struct Refusal {
    const char* name;
    const char* args;
    const char* message;
  };
  // These rows and the loop above fix the order of the checks: no connection wins over bad input,
  // and bad input wins over the wrong family.
  const Refusal first[] = {
      {"viroziv_new_playlist", R"({"name":" "})", "A playlist needs a name."},
      {"viroziv_add_to_playlist", R"({"id":3000001,"playlist":4000001})",
       "Only a track or an album can go in a playlist."},
      {"viroziv_remove_from_playlist", R"({"playlist":2000001,"place":0,"track":2000001})",
       "That isn't a playlist."},
      {"viroziv_play_playlist_from", R"({"playlist":4000001,"track":1000001})", "That isn't a track in a playlist."},
      {"viroziv_delete_playlist", R"({"playlist":1,"name":"x"})", "That isn't a playlist."},
  };
  for (const auto& c : first) {
    EXPECT_EQ(outcome(session.call(c.name, c.args)), invalid(c.message)) << c.name;
    EXPECT_EQ(outcome(none.call(c.name, c.args)), NOT_CONNECTED) << c.name;
  }
  EXPECT_TRUE(helix.targets().empty());
}

// The longest command name there is still dispatches; one longer is none.
TEST(BSeriesPlaylists, TheLongestNameDispatches) {
  Rig rig;
  // The one entry has no name, so place 0 finds no track and the command ends in a refusal that
  // only its own code gives. That proves it was reached without changing the playlist.
  rig.library.add_playlist({.id = 4000001, .name = "Road Trip", .tracks = {2999999}});
  const std::string name = "viroziv_remove_from_playlist";
  ASSERT_EQ(name.size(), 28u);
  EXPECT_EQ(outcome(rig.call(name, R"({"playlist":4000001,"place":0,"track":2000001})")), CHANGED_PLAYLIST);
  EXPECT_EQ(outcome(rig.call(name + "s", R"({"playlist":4000001,"place":0,"track":2000001})")),
            "text Command viroziv_remove_from_playlists not found");
  // A single read, from the first call; the unknown name sent nothing.
  EXPECT_EQ(sent(rig.unit), (Targets{"/b2cgi.fcgi?listplaylist&id=4000001"}));
}

}  // namespace
