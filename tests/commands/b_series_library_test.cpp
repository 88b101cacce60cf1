// ctest-label: bseries
// Browsing the B-series library and its presets through the dispatcher,
// against a scripted library: targets, replies, refusals, retries, and that
// none of these commands wakes the session.
#include <gtest/gtest.h>

#include "b_series_rig.hpp"
#include "helix/client/query.hpp"
#include "kit/connected_session.hpp"

namespace {

using b_series_rig::invalid;
using b_series_rig::outcome;
using b_series_rig::Rig;
using commands::Reply;
using namespace std::chrono_literals;

// Errors from a command that ran come out of outcome() as "rejected " plus the error object, while
// an argument the bridge cannot read comes out as "text " plus a plain string. The prefix
// therefore tells the two failures apart.
constexpr const char* BAD_REPLY =
    R"(rejected {"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})";

// The non-poll targets since the log was cleared, without their stamps.
std::vector<std::string> sent(const kit::FakeUnit& unit) {
  std::vector<std::string> out;
  for (const auto& t : unit.targets()) {
    // Polls run on their own schedule, so they are dropped to keep exact comparisons steady. A
    // target that doesn't parse as a B-series query is kept, so a stray request shows up as a
    // mismatch.
    const auto q = kit::b_series_query(t);
    if (!q || q->word() != "status") out.push_back(kit::without_time_stamp(t));
  }
  return out;
}

// ABBA with three albums (one with its track count), Nils Frahm with one,
// and two tracks of "Gold".
void abba(kit::FakeLibrary& library) {
  // The order of these calls fixes the ids the tests expect, as each kind counts up from its own
  // base: Gold is 1000001, Spaces 1000002, Arrival 1000003 and ABBA 1000004. The tracks below name
  // Gold by that number, so a new album has to be added after the existing ones.
  library.add_artist({.name = "ABBA"});
  library.add_artist({.name = "Nils Frahm"});
  library.add_album({.name = "Gold", .artist = "ABBA", .length = 19});
  library.add_album({.name = "Spaces", .artist = "Nils Frahm"});
  library.add_album({.name = "Arrival", .artist = "ABBA"});
  library.add_album({.name = "ABBA", .artist = "ABBA"});
  library.add_track({.name = "Dancing Queen", .artist = "ABBA", .album = 1000001, .length = 231});
  library.add_track({.name = "Waterloo", .artist = "ABBA", .album = 1000001});
}

// The padded text goes out trimmed, and only the album called ABBA matches, not the others by that
// artist. Its artist comes back as null because it equals the album's own name.
TEST(BSeriesLibrary, SearchSendsTheUnitsQueryAndListsItsItems) {
  Rig rig;
  ASSERT_TRUE(rig.session.connected());
  abba(rig.library);
  // Taken before the call so that the stamp can be bracketed between two clock readings.
  const std::uint64_t before = helix::client::now_ms();
  EXPECT_EQ(outcome(rig.call("viroziv_search", R"({"kind":"albums","text":" abba ","offset":0,"count":50})")),
            R"([{"id":1000004,"kind":"album","name":"ABBA","artist":null,"album":null,"count":null}])");
  const auto targets = rig.unit.targets();
  // This reads the unfiltered log, so a status poll set off by the search would break the count
  // too.
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(kit::without_time_stamp(targets[0]),
            "/b2cgi.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=0&count=50&string=abba");
  const auto stamp = kit::time_stamp(targets[0]);
  ASSERT_TRUE(stamp);
  EXPECT_GE(*stamp, before);
  EXPECT_LE(*stamp, helix::client::now_ms());
  // A search puts its stamp before the text, unlike the other library requests, which end with it.
  // The stripped comparison above cannot show that position, hence this check on the raw target.
  EXPECT_TRUE(targets[0].ends_with("&time=" + std::to_string(*stamp) + "&string=abba"));

  struct Case {
    const char* args;
    const char* window;  // flags, offset and count as sent
    const char* names;
  };
  // A count is clamped to 1 through 1000, so 0 is sent as 1 and 5000 as 1000, while an offset goes
  // out unchanged up to the largest 32-bit value. In the third row "a" matches Spaces, Arrival and
  // ABBA, and offset 1 skips Spaces. An offset past the end gives an empty list, not an error.
  const Case cases[] = {
      {R"({"kind":"tracks","text":"","offset":0,"count":0})",
       "artists=N&albums=N&tracks=Y&radio=N&video=N&offset=0&count=1&string=", "Dancing Queen"},
      {R"({"kind":"artists","text":"   ","offset":1,"count":5000})",
       "artists=Y&albums=N&tracks=N&radio=N&video=N&offset=1&count=1000&string=", "Nils Frahm"},
      {R"({"kind":"albums","text":"a","offset":1,"count":2})",
       "artists=N&albums=Y&tracks=N&radio=N&video=N&offset=1&count=2&string=a", "Arrival,ABBA"},
      {R"({"kind":"albums","text":"a","offset":4294967295,"count":999})",
       "artists=N&albums=Y&tracks=N&radio=N&video=N&offset=4294967295&count=999&string=a", ""},
  };
  for (const auto& c : cases) {
    // Without this the targets of earlier rows would still be in the log and the one-element
    // comparison below would fail.
    rig.unit.clear_log();
    const Reply r = rig.call("viroziv_search", c.args);
    // The loop below reads the reply as a list of items, so any other kind of reply has to stop
    // the test here.
    ASSERT_EQ(r.kind, Reply::Kind::Json) << outcome(r);
    std::string names;
    for (const auto& item : r.value) names += (names.empty() ? "" : ",") + item["name"].get<std::string>();
    EXPECT_EQ(names, c.names) << c.args;
    EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{std::string("/b2cgi.fcgi?search&") + c.window}));
  }
}

TEST(BSeriesLibrary, BadSearchArgumentsAreTheBridges) {
  Rig rig;
  struct Case {
    const char* args;
    const char* text;
  };
  // Each row breaks one argument and leaves the others valid, so the message must name that one.
  // Kinds are case-sensitive, 1.5 is a wrong type while -1 is a wrong value, and 4294967296 is the
  // first number too large for u32.
  const Case cases[] = {
      {R"({"kind":"Albums","text":"","offset":0,"count":1})",
       "invalid args `kind` for command `viroziv_search`: unknown variant \"Albums\", expected one of "
       "`artists`, `albums`, `tracks`"},
      {R"({"kind":3,"text":"","offset":0,"count":1})",
       "invalid args `kind` for command `viroziv_search`: invalid type: integer `3`, expected a search kind"},
      {R"({"kind":"albums","text":7,"offset":0,"count":1})",
       "invalid args `text` for command `viroziv_search`: invalid type: integer `7`, expected a string"},
      {R"({"kind":"albums","text":"","offset":-1,"count":1})",
       "invalid args `offset` for command `viroziv_search`: invalid value: integer `-1`, expected u32"},
      {R"({"kind":"albums","text":"","offset":1.5,"count":1})",
       "invalid args `offset` for command `viroziv_search`: invalid type: floating point `1.5`, expected u32"},
      {R"({"kind":"albums","text":"","offset":4294967296,"count":1})",
       "invalid args `offset` for command `viroziv_search`: invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"albums","text":"","offset":0})",
       "invalid args `count` for command `viroziv_search`: command viroziv_search missing required key count"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(rig.call("viroziv_search", c.args)), std::string("text ") + c.text);
  // Arguments are read before anything is sent, so even a row whose other arguments are fine
  // leaves the unit without a command.
  EXPECT_EQ(kit::command_counts(rig.unit).size(), 0u);
}

TEST(BSeriesLibrary, ArtistAlbumsAndAlbumTracks) {
  Rig rig;
  abba(rig.library);
  // Spaces, 1000002, is missing from the list because it belongs to the other artist. An album
  // added without a length gets a null count, not 0.
  EXPECT_EQ(outcome(rig.call("viroziv_artist_albums", R"({"artist":3000001})")),
            R"([{"id":1000001,"kind":"album","name":"Gold","artist":"ABBA","album":null,"count":19},)"
            R"({"id":1000003,"kind":"album","name":"Arrival","artist":"ABBA","album":null,"count":null},)"
            R"({"id":1000004,"kind":"album","name":"ABBA","artist":null,"album":null,"count":null}])");
  EXPECT_EQ(outcome(rig.call("viroziv_album_tracks", R"({"album":1000001})")),
            R"([{"id":2000001,"kind":"track","name":"Dancing Queen","artist":"ABBA","album":"Gold","count":231},)"
            R"({"id":2000002,"kind":"track","name":"Waterloo","artist":"ABBA","album":"Gold","count":null}])");
  // The id's kind is the unit's business.
  EXPECT_EQ(outcome(rig.call("viroziv_album_tracks", R"({"album":3000001})")), "[]");
  // The third entry shows that an artist's id given as an album is still sent, and that the empty
  // list above was the unit's answer and not a local refusal.
  EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{"/b2cgi.fcgi?listartist&id=3000001",
                                                      "/b2cgi.fcgi?listalbum&id=1000001",
                                                      "/b2cgi.fcgi?listalbum&id=3000001"}));
  // Stripping the stamp hides where it stood, so its place at the end is checked on the raw
  // targets.
  for (const auto& t : rig.unit.targets()) {
    const auto q = kit::b_series_query(t);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->keys().back(), "time") << t;
  }

  // Entries that cannot be shown are left out; the rest keep their order,
  // also when the unit wraps its list in an object.
  rig.library.add_track({.name = "Lost", .album = 1000001, .unreadable = true});
  // The unreadable track before this one already took 2000003, so this one becomes 2000004 and the
  // expected ids show a gap.
  rig.library.add_track({.name = "Mamma Mia", .album = 1000001});
  rig.library.shape(kit::FakeLibrary::Shape::Object);
  // Two things are tested at once: the list is now wrapped in an object, and one of its entries
  // has to be skipped without failing the whole reply.
  const Reply tracks = rig.call("viroziv_album_tracks", R"({"album":1000001})");
  std::vector<std::uint64_t> ids;
  for (const auto& item : tracks.value) ids.push_back(item["id"].get<std::uint64_t>());
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2000001, 2000002, 2000004}));

  // A reply that isn't JSON at all is refused.
  rig.library.fault("listartist", kit::Reply::text("<html>"));
  EXPECT_EQ(outcome(rig.call("viroziv_artist_albums", R"({"artist":3000001})")), BAD_REPLY);
  // Valid JSON with no list inside is refused as well. It must not pass for an artist without
  // albums, even though an object that wraps a list is accepted.
  rig.library.fault("listartist", kit::Reply::json(json::Value::object()));
  EXPECT_EQ(outcome(rig.call("viroziv_artist_albums", R"({"artist":3000001})")), BAD_REPLY);
}

TEST(BSeriesLibrary, PresetsAreListedAndSaved) {
  Rig rig;
  // Four forms of entry: an object with an id in the preset range, a bare string, an object whose
  // id belongs to another range and whose name is under "title", and one with only a padded
  // "station".
  rig.library.set_presets(
      json::Value::parse(R"([{"id":6000005,"name":"BBC"},"Jazz FM",{"id":2000001,"title":"X"},{"station":" Y "}])"));
  rig.library.shape(kit::FakeLibrary::Shape::Object);
  // Only 6000005 is kept as given. The other three are numbered 6000001 to 6000003 in list order,
  // so the 2000001 sent with X, a track's number elsewhere, never reaches the caller as a preset's
  // id.
  EXPECT_EQ(outcome(rig.call("viroziv_presets")),
            R"([{"id":6000005,"kind":"preset","name":"BBC","artist":null,"album":null,"count":null},)"
            R"({"id":6000001,"kind":"preset","name":"Jazz FM","artist":null,"album":null,"count":null},)"
            R"({"id":6000002,"kind":"preset","name":"X","artist":null,"album":null,"count":null},)"
            R"({"id":6000003,"kind":"preset","name":"Y","artist":null,"album":null,"count":null}])");
  rig.library.shape(kit::FakeLibrary::Shape::Array);
  // An empty array is a valid answer meaning no presets, unlike the empty object in the loop
  // below, which holds no list and is a bad reply.
  rig.library.set_presets(json::Value::array());
  EXPECT_EQ(outcome(rig.call("viroziv_presets")), "[]");
  for (const char* body : {"{}", "5", "presets"}) {
    rig.library.fault("getPresets", kit::Reply::text(body));
    EXPECT_EQ(outcome(rig.call("viroziv_presets")), BAD_REPLY) << body;
  }
  EXPECT_EQ(kit::without_time_stamp(rig.unit.targets().back()), "/b2cgi.fcgi?getPresets");

  struct Case {
    const char* args;
    const char* target;
  };
  // The id is 5100000 plus the index, or 5200000 plus the index when it comes from a search, so
  // index 7 gives 5200007. The last row gives 5100000 + 4294967295 = 4300067295, which no longer
  // fits 32 bits, so the sum has to be made in 64. Slots go out as given, 0 included.
  const Case cases[] = {
      {R"({"fromSearch":false,"index":0,"slot":4})", "/b2cgi.fcgi?setPresetFromID&id=5100000&preset=4"},
      {R"({"fromSearch":true,"index":7,"slot":0})", "/b2cgi.fcgi?setPresetFromID&id=5200007&preset=0"},
      {R"({"fromSearch":false,"index":4294967295,"slot":4294967295})",
       "/b2cgi.fcgi?setPresetFromID&id=4300067295&preset=4294967295"},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_save_preset", c.args)), "null") << c.args;
    EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{c.target}));
    const auto q = kit::b_series_query(rig.unit.targets().back());
    EXPECT_EQ(q->keys(), (std::vector<std::string>{"setPresetFromID", "id", "preset", "time"}));
  }
  // What the library stored confirms that id and slot weren't swapped and that the large id
  // arrived whole.
  EXPECT_EQ(rig.library.preset_slots(),
            (std::map<std::uint32_t, std::uint64_t>{{0, 5200007}, {4, 5100000}, {4294967295u, 4300067295u}}));

  EXPECT_EQ(outcome(rig.call("viroziv_save_preset", R"({"fromSearch":"true","index":0,"slot":1})")),
            "text invalid args `fromSearch` for command `viroziv_save_preset`: invalid type: string "
            "\"true\", expected a boolean");
  rig.library.fault("setPresetFromID", kit::Reply::status_only(500));
  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_save_preset", R"({"fromSearch":false,"index":1,"slot":1})")),
            R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})");
  // An HTTP error is an answer, so the request is not repeated, whereas silence leads to further
  // tries.
  EXPECT_EQ(kit::command_count(rig.unit, "setPresetFromID"), 1u);
}

// The word is the first key of the query. Faults are set by it and requests are counted by it, so
// it has to match what the command really sends.
struct Read {
  const char* name;
  const char* args;
  const char* word;
};
// Saving a preset is a write, yet it belongs in this table because it follows the same rules: it
// is retried on silence, wakes nothing and is refused by a Helix. Repeating it just puts the same
// id in the same slot.
const Read READS[] = {
    {"viroziv_search", R"({"kind":"tracks","text":"x","offset":0,"count":10})", "search"},
    {"viroziv_artist_albums", R"({"artist":3000001})", "listartist"},
    {"viroziv_album_tracks", R"({"album":1000001})", "listalbum"},
    {"viroziv_presets", "{}", "getPresets"},
    {"viroziv_save_preset", R"({"fromSearch":true,"index":2,"slot":3})", "setPresetFromID"},
};

TEST(BSeriesLibrary, EveryRequestIsAskedAgainWhenTheUnitStaysSilent) {
  Rig rig;
  for (const auto& c : READS) {
    rig.unit.clear_log();
    rig.library.fault(c.word, kit::Reply::silence());
    EXPECT_EQ(outcome(rig.call(c.name, c.args)),
              R"(rejected {"code":"timeout","message":"The Viroziv took too long to answer."})")
        << c.name;
    // Comparing the whole map also proves that no other command went out between the three tries.
    EXPECT_EQ(kit::command_counts(rig.unit), (std::map<std::string, std::size_t>{{c.word, 3}})) << c.name;
    rig.library.clear_fault(c.word);
  }
}

TEST(BSeriesLibrary, NoneWakesTheSession) {
  Rig rig;
  abba(rig.library);
  for (const auto& c : READS) {
    Reply r;
    EXPECT_EQ(rig.polls_after(c.name, c.args, &r), 0u) << c.name;
    // Zero polls would also be seen if the call had failed early, so the reply is checked to be a
    // real result.
    EXPECT_EQ(r.kind, Reply::Kind::Json) << c.name << outcome(r);
  }
  // A failed request must not wake the session either.
  rig.library.fault("listalbum", kit::Reply::status_only(404));
  EXPECT_EQ(rig.polls_after("viroziv_album_tracks", R"({"album":1000001})"), 0u);
}

TEST(BSeriesLibrary, AHelixOrNoUnitIsRefusedWithoutARequest) {
  kit::FakeUnit helix;
  kit::ConnectedSession session(helix.addr(), kit::woken_only(), b_series_rig::quick_client());
  ASSERT_TRUE(session.connected());
  kit::ConnectedSession none(std::nullopt, kit::woken_only());
  // Lets the requests made while connecting finish, so that they don't land after the count is
  // taken.
  std::this_thread::sleep_for(50ms);
  const std::size_t before = helix.request_count();
  for (const auto& c : READS) {
    EXPECT_EQ(outcome(session.call(c.name, c.args)), invalid("The Helix doesn't do that.")) << c.name;
    EXPECT_EQ(outcome(none.call(c.name, c.args)),
              R"(rejected {"code":"notConnected","message":"Not connected to a Viroziv."})")
        << c.name;
  }
  // A request sent late, after the refusal was already returned, would arrive during this wait.
  // The count takes in polls too, so this also shows that a refusal wakes nothing.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(helix.request_count(), before);
}

}  // namespace
