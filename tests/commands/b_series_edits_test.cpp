// ctest-label: bseries
// A B-series unit's covers and library edits through the dispatcher, against
// a scripted library whose state is read back afterwards: replies, targets,
// refusals that send nothing, the busy check and the paged re-find before a
// deletion, time-outs and attempt counts, and that none wakes the session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "b_series_rig.hpp"
#include "commands/b_series_edits.hpp"
#include "helix/client/transport.hpp"
#include "kit/command_rig.hpp"

namespace {

using b_series_rig::invalid;
using b_series_rig::outcome;
using b_series_rig::Rig;
using commands::Reply;
using namespace std::chrono_literals;

// Whole replies as outcome prints them, so a comparison covers the error code as well as the
// message.
constexpr const char* NOT_CONNECTED =
    R"(rejected {"code":"notConnected","message":"Not connected to a Viroziv."})";
constexpr const char* TIMEOUT = R"(rejected {"code":"timeout","message":"The Viroziv took too long to answer."})";
constexpr const char* BAD_REPLY =
    R"(rejected {"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})";

// Every request but the status reads since the log was cleared, stamps removed.
std::vector<std::string> sent(const kit::FakeUnit& unit) {
  std::vector<std::string> out;
  // The stamp differs from request to request, so it goes before comparing with fixed text; the
  // tests look at the `time` key separately, through the raw target.
  for (const auto& t : kit::commands_sent(unit)) out.push_back(kit::without_time_stamp(t));
  return out;
}

std::string changed(const std::string& name) {
  // The name is quoted exactly as given, so a case with outer spaces also checks that the user
  // sees them again.
  return invalid("The library has changed, and \"" + name + "\" isn't where it was. Look again and try once more.");
}

// The covers' and the unit fetch's own time-outs, well above the command
// time-out, so a test can tell which one a request was given (and a 16 MiB
// cover still arrives on a busy machine under the sanitizers).
helix::client::ClientSettings own_time_outs() {
  auto settings = b_series_rig::quick_client();
  settings.picture_timeout = 8000ms;
  settings.unit_fetch_timeout = 8000ms;
  return settings;
}

// Copies by range, so NUL bytes in a picture are kept.
std::string bytes_of(const Reply& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

TEST(BSeriesCovers, AlbumArtIsTheUnitsBytesAsTheyCame) {
  Rig rig(own_time_outs());
  ASSERT_TRUE(rig.session.connected());
  // The length is spelled out because the bytes contain NULs; without it the string would end
  // after the first 8 of its 18 bytes.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
  rig.library.set_cover(1000002, png);
  Reply r = rig.call("viroziv_album_art", R"({"album":1000002})");
  ASSERT_EQ(r.kind, Reply::Kind::Bytes) << outcome(r);
  EXPECT_EQ(bytes_of(r), png);
  // Stamps are stripped here, so the next check reads the raw target to show that `time` is sent,
  // and sent last.
  EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{"/b2cgi.fcgi?getAlbumArt&id=1000002"}));
  EXPECT_EQ(kit::b_series_query(rig.unit.targets().back())->keys(),
            (std::vector<std::string>{"getAlbumArt", "id", "time"}));

  // Neither the content type nor an empty body is looked at.
  auto empty = kit::Reply::text("");
  empty.headers = {{"Content-Type", "text/html"}};
  rig.library.fault("getAlbumArt", empty);
  r = rig.call("viroziv_album_art", R"({"album":1000002})");
  ASSERT_EQ(r.kind, Reply::Kind::Bytes) << outcome(r);
  EXPECT_TRUE(r.bytes.empty());

  // The cover's own time-out, not the command time-out, and its own cap.
  auto slow = kit::Reply::text("late but whole");
  // The delay has to lie between the quick client's command time-out and the 8000 ms from
  // own_time_outs; otherwise the case would not show which limit applied.
  slow.delay = 700ms;
  rig.library.fault("getAlbumArt", slow);
  EXPECT_EQ(bytes_of(rig.call("viroziv_album_art", R"({"album":1000002})")), "late but whole");
  // Exactly the cap is still accepted, so the limit is inclusive; the next case goes one byte
  // over.
  const std::string biggest(helix::client::PICTURE_CAP, '\xab');
  rig.library.fault("getAlbumArt", kit::Reply::text(biggest));
  EXPECT_EQ(rig.call("viroziv_album_art", R"({"album":1000002})").bytes.size(), biggest.size());
  auto over = kit::Reply::text("x");
  // The body is a single byte; only the declared length exceeds the cap.
  over.declared_length = helix::client::PICTURE_CAP + 1;
  rig.library.fault("getAlbumArt", over);
  EXPECT_EQ(outcome(rig.call("viroziv_album_art", R"({"album":1000002})")), BAD_REPLY);
  rig.library.fault("getAlbumArt", kit::Reply::status_only(404));
  EXPECT_EQ(outcome(rig.call("viroziv_album_art", R"({"album":1000002})")),
            R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 404)."})");

  rig.unit.clear_log();
  // A track, a number just below the album range and an artist: the kind is read from the id
  // alone, so nothing is sent. A string id fails earlier still, as a bad argument.
  for (const char* args : {R"({"album":2000001})", R"({"album":999999})", R"({"album":3000001})"})
    EXPECT_EQ(outcome(rig.call("viroziv_album_art", args)), invalid("Only an album has a cover.")) << args;
  EXPECT_EQ(outcome(rig.call("viroziv_album_art", R"({"album":"1000002"})")),
            "text invalid args `album` for command `viroziv_album_art`: invalid type: string \"1000002\", "
            "expected u64");
  EXPECT_TRUE(sent(rig.unit).empty());
}

TEST(BSeriesCovers, TheUnitFetchesACoverOnlyFromAPlainWebAddress) {
  Rig rig(own_time_outs());
  rig.library.add_album({.name = "Gold"});
  rig.library.add_album({.name = "Arrival"});
  const char* accepted[] = {
      "https://cover.test/a.jpg?s=1",
      "http://x/?a=1",
      "http://",
      "https://example.invalid/a%20b.png",
      "http://cover.test/status/upload?x=y=z",
  };
  for (const char* url : accepted) {
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_set_album_art", json::Value{{"album", 1000002}, {"url", url}})), "null")
        << url;
    const auto targets = kit::commands_sent(rig.unit);
    ASSERT_EQ(targets.size(), 1u) << url;
    // The address goes into the query as it is, without escaping: "%20" stays "%20" and "?" stays
    // "?". That is why the characters refused further down matter.
    const std::string head = std::string("/b2cgi.fcgi?getArtFromURL&id=1000002&url=") + url + "&time=";
    ASSERT_TRUE(targets[0].starts_with(head)) << targets[0];
    const std::string stamp = targets[0].substr(head.size());
    // Turning the parsed stamp back into text must give all that follows "&time=", so nothing can
    // trail the number, and a missing stamp does not pass unnoticed.
    EXPECT_EQ(std::to_string(kit::time_stamp(targets[0]).value_or(0)), stamp) << targets[0];
  }
  // Each accepted address replaced the one before, so the map has one entry, holding the last of
  // the list.
  EXPECT_EQ(rig.library.cover_addresses(),
            (std::map<std::uint64_t, std::string>{{1000002, "http://cover.test/status/upload?x=y=z"}}));
  // What the unit fetched is the album's cover from then on.
  rig.library.web_picture("https://cover.test/gold.jpg", std::string("\xff\xd8\0jpeg", 7));
  EXPECT_EQ(outcome(rig.call("viroziv_set_album_art",
                             json::Value{{"album", 1000001}, {"url", "https://cover.test/gold.jpg"}})),
            "null");
  EXPECT_EQ(bytes_of(rig.call("viroziv_album_art", R"({"album":1000001})")), std::string("\xff\xd8\0jpeg", 7));

  // The scheme must be in lower case and come first, and spaces are refused anywhere. An "&" is
  // refused because the address is sent unescaped: "?a=1&b=2" would end at "a=1" and hand the unit
  // an extra parameter.
  const char* refused[] = {
      "HTTP://x/a.jpg", "Http://x/a.jpg", " http://x/a.jpg", "http://x/a b.jpg", "http://x/a.jpg ",
      "http://x/?a=1&b=2", "ftp://x/a.jpg", "", "http:/x", "x http://y",
      // What would end or break the unit's query is no image's address either.
      "http://x/a.jpg\t", "http://x/\r\nHost: y", "http://x/\x7f", "http://x/\x01.jpg",
      "http://x/a.jpg#top", "https://x/#",
  };
  rig.unit.clear_log();
  for (const char* url : refused)
    EXPECT_EQ(outcome(rig.call("viroziv_set_album_art", json::Value{{"album", 1000001}, {"url", url}})),
              invalid("That isn't an image's address."))
        << url;
  // The kind comes first, whatever the address.
  EXPECT_EQ(outcome(rig.call("viroziv_set_album_art", json::Value{{"album", 2000001}, {"url", "ftp://x"}})),
            invalid("Only an album has a cover."));
  EXPECT_TRUE(sent(rig.unit).empty());

  // The unit answers once it has the picture: its own time-out applies.
  auto slow = kit::Reply::json(json::Value::object());
  slow.delay = 700ms;
  rig.library.fault("getArtFromURL", slow);
  EXPECT_EQ(outcome(rig.call("viroziv_set_album_art", json::Value{{"album", 1000001}, {"url", "http://c.test/"}})),
            "null");
}

// Calls the two predicates directly, for inputs that are awkward to stage through a whole command.
TEST(BSeriesCovers, TheRulesAlone) {
  EXPECT_TRUE(commands::image_address("https://a.test/\xc3\xa9.jpg"));
  // 14 characters, a NUL and ".jpg" make 19. Without the length the string would stop before the
  // NUL and the case would test another address.
  EXPECT_FALSE(commands::image_address(std::string("http://a.test/\0.jpg", 19)));
  struct Case {
    const char* status;
    bool busy;
  };
  const Case cases[] = {
      {R"({"cdstatus":"Ripping"})", true},
      {R"({"cdstatus":"idle","background":"stripping tags"})", true},
      {R"({"background":"RIP"})", true},
      {R"({"cdstatus":"rIp 3 of 12"})", true},
      {R"({"cdstatus":"R\u0130P"})", false},
      {R"({"cdstatus":"r i p"})", false},
      {R"({"cdstatus":5,"background":null})", false},
      {R"({"cdstatus":["rip"],"background":{"rip":1}})", false},
      {R"({"state":"ripping"})", false},
      {R"({})", false},
      {R"(["rip"])", false},
      {R"("ripping")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(commands::ripping(json::Value::parse(c.status)), c.busy) << c.status;
}

TEST(BSeriesEdits, RenameAndMoveShowInTheNextListing) {
  Rig rig;
  // Ids count up within each kind in the order of adding, and the calls below rely on it: the
  // artists are 3000001 and 3000002, the albums 1000001 and 1000002.
  rig.library.add_artist({.name = "ABBA"});
  rig.library.add_artist({.name = "Nils Frahm"});
  rig.library.add_album({.name = "Gold", .artist = "ABBA"});
  rig.library.add_album({.name = "Spaces", .artist = "ABBA"});
  rig.library.add_track({.name = "Says", .artist = "Nils Frahm", .album = 1000002});
  rig.library.add_playlist({.name = "Road Trip"});

  // The JSON escapes become a no-break space and a tab, and both are trimmed along with the plain
  // space before the name is sent.
  EXPECT_EQ(outcome(rig.call("viroziv_rename", R"({"id":2000001,"name":" \u00a0Says (Live)\t"})")), "null");
  EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{"/b2cgi.fcgi?renameID&id=2000001&name=Says%20%28Live%29"}));
  // In this request the stamp comes before the name, unlike the cover request, where `time` is
  // last.
  EXPECT_EQ(kit::b_series_query(rig.unit.targets().back())->keys(),
            (std::vector<std::string>{"renameID", "id", "time", "name"}));
  EXPECT_EQ(outcome(rig.call("viroziv_album_tracks", R"({"album":1000002})")),
            R"j([{"id":2000001,"kind":"track","name":"Says (Live)","artist":"Nils Frahm","album":"Spaces","count":null}])j");

  // Separators and the unit's command words in a name reach it as text.
  EXPECT_EQ(outcome(rig.call("viroziv_rename", R"({"id":4000001,"name":"status & playID=1 #2"})")), "null");
  EXPECT_EQ(rig.library.playlists().at(0).name, "status & playID=1 #2");
  const std::string target = rig.unit.targets().back();
  // Besides the separators, the first letter of each command word is escaped, "s" as %73 and "p"
  // as %70, though letters need no escaping. The raw query then never spells "status" or "playID"
  // inside a name.
  EXPECT_EQ(target.substr(target.find("&name=")), "&name=%73tatus%20%26%20%70layID%3D1%20%232");

  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_move_album", R"({"album":1000002,"artist":"  Nils Frahm "})")), "null");
  // The new artist is passed by name, trimmed, and not by id.
  EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{"/b2cgi.fcgi?moveID&id=1000002&name=Nils%20Frahm"}));
  EXPECT_EQ(kit::b_series_query(rig.unit.targets().back())->keys(),
            (std::vector<std::string>{"moveID", "id", "time", "name"}));
  EXPECT_EQ(outcome(rig.call("viroziv_artist_albums", R"({"artist":3000002})")),
            R"([{"id":1000002,"kind":"album","name":"Spaces","artist":"Nils Frahm","album":null,"count":null}])");
  // The other half of the move: the album must be gone from the old artist, not just listed under
  // the new one.
  EXPECT_EQ(outcome(rig.call("viroziv_artist_albums", R"({"artist":3000001})")),
            R"([{"id":1000001,"kind":"album","name":"Gold","artist":"ABBA","album":null,"count":null}])");

  struct Refusal {
    const char* name;
    const char* args;
    const char* message;
  };
  // The third row has two faults, a track's id and an empty artist, and gets the message about the
  // kind, so that check runs first. The ideographic space U+3000 counts as white space.
  const Refusal refusals[] = {
      {"viroziv_rename", R"({"id":1000001,"name":""})", "A name can't be empty."},
      {"viroziv_rename", R"({"id":1000001,"name":" \t\u3000\n "})", "A name can't be empty."},
      {"viroziv_move_album", R"({"album":2000001,"artist":""})", "Only an album can move to another artist."},
      {"viroziv_move_album", R"({"album":3000001,"artist":"ABBA"})", "Only an album can move to another artist."},
      {"viroziv_move_album", R"({"album":1000001,"artist":"  "})", "An artist's name can't be empty."},
  };
  rig.unit.clear_log();
  for (const auto& c : refusals) EXPECT_EQ(outcome(rig.call(c.name, c.args)), invalid(c.message)) << c.args;
  EXPECT_TRUE(sent(rig.unit).empty());
  EXPECT_EQ(rig.library.albums().at(0).name, "Gold");
}

TEST(BSeriesEdits, DeleteRefindsTheItemPageByPage) {
  Rig rig;
  // 1,300 albums of one name; the one to delete is the 1,234th result.
  for (int i = 0; i < 1300; ++i) rig.library.add_album({.name = "Greatest Hits"});
  // A track on the doomed album. It is gone by the end of this step, showing that the album's
  // tracks go with it.
  rig.library.add_track({.name = "Greatest", .album = 1001234});
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1001234,"name":"Greatest Hits"})")), "null");
  const std::string search = "/b2cgi.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=";
  // Pages of 500: the 1,234th result falls in the third, at offset 1000. Only albums are asked
  // for, since the id is an album's.
  EXPECT_EQ(sent(rig.unit), (std::vector<std::string>{search + "0&count=500&string=Greatest%20Hits",
                                                      search + "500&count=500&string=Greatest%20Hits",
                                                      search + "1000&count=500&string=Greatest%20Hits",
                                                      "/b2cgi.fcgi?deleteID&id=1001234"}));
  // The status is read first, before any search.
  EXPECT_EQ(kit::b_series_query(rig.unit.targets().front())->word(), "status");
  const auto albums = rig.library.albums();
  EXPECT_EQ(albums.size(), 1299u);
  // With 1,300 equal names the count alone would not show that the right album went, so the id is
  // looked for as well.
  EXPECT_FALSE(std::ranges::any_of(albums, [](const auto& a) { return a.id == 1001234; }));
  EXPECT_TRUE(rig.library.tracks().empty());

  // A full page with an entry that cannot be read is still a full page.
  rig.unit.clear_log();
  kit::FakeLibrary& library = rig.library;
  // One track, one unreadable track and 498 more fill the first page of 500, so `late` is result
  // 501. Counting only the 499 readable entries would make the page look short and end the search
  // too soon.
  library.add_track({.name = "Greatest Hits"});
  library.add_track({.name = "Greatest Hits", .unreadable = true});
  for (int i = 0; i < 498; ++i) library.add_track({.name = "Greatest Hits"});
  const std::uint64_t late = library.add_track({.name = "Greatest Hits"});
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", json::Value{{"id", late}, {"name", "Greatest Hits"}})), "null");
  // Both pages were read and one deletion followed; the status read is not in these counts.
  EXPECT_EQ(kit::command_counts(rig.unit), (std::map<std::string, std::size_t>{{"deleteID", 1}, {"search", 2}}));
  EXPECT_EQ(sent(rig.unit).at(1), "/b2cgi.fcgi?search&artists=N&albums=N&tracks=Y&radio=N&video=N&offset=500"
                                  "&count=500&string=Greatest%20Hits");
  // 501 tracks were added after the first deletion had emptied the list, and one is gone.
  EXPECT_EQ(library.tracks().size(), 500u);
}

TEST(BSeriesEdits, DeleteRefusesWhatIsNoLongerThere) {
  Rig rig;
  const auto gold = rig.library.add_album({.name = "Gold"});
  rig.library.add_album({.name = "Gold Live"});
  rig.library.add_track({.name = "Gold", .album = gold});

  struct Case {
    const char* args;
    const char* name;
    const char* searched;  // the text the search sent
  };
  // To be deleted, an item must match in id and in exact name. " Gold " is searched trimmed but
  // compared untrimmed, "gold" differs in case, and 1000003 belongs to no album.
  const Case cases[] = {
      // The name as the user saw it, untrimmed; the unit lists it trimmed.
      {R"({"id":1000001,"name":" Gold "})", " Gold ", "Gold"},
      {R"({"id":1000001,"name":"gold"})", "gold", "gold"},
      // Same name, another id.
      {R"({"id":1000003,"name":"Gold"})", "Gold", "Gold"},
  };
  for (const auto& c : cases) {
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call("viroziv_delete_item", c.args)), changed(c.name)) << c.args;
    // The expected list holds the search alone, so it also proves that no deletion was sent.
    EXPECT_EQ(sent(rig.unit),
              (std::vector<std::string>{std::string("/b2cgi.fcgi?search&artists=N&albums=Y&tracks=N&radio=N"
                                                    "&video=N&offset=0&count=500&string=") + c.searched}));
  }

  // Renamed on the unit meanwhile: the old name is what the user is shown.
  EXPECT_EQ(outcome(rig.call("viroziv_rename", R"j({"id":1000001,"name":"Gold (Remastered)"})j")), "null");
  // The id still exists, but under its new name; an id match by itself is not enough to delete.
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1000001,"name":"Gold"})")), changed("Gold"));

  // A track is found among tracks.
  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":2000001,"name":"Gold"})")), "null");
  EXPECT_EQ(sent(rig.unit),
            (std::vector<std::string>{"/b2cgi.fcgi?search&artists=N&albums=N&tracks=Y&radio=N&video=N&offset=0"
                                      "&count=500&string=Gold",
                                      "/b2cgi.fcgi?deleteID&id=2000001"}));
  EXPECT_EQ(rig.library.albums().size(), 2u);
  EXPECT_TRUE(rig.library.tracks().empty());

  // Full pages that never hold it: forty searches, then the refusal.
  json::Value page = json::Value::array();
  // Ids 1100000 to 1100499, none of them the one wanted. The fault returns this same full page for
  // every offset, so neither a match nor a short page can end the search.
  for (int i = 0; i < 500; ++i) page.push_back({{"id", 1100000 + i}, {"album", "Gold"}});
  rig.library.fault("search", kit::Reply::json(page));
  rig.unit.clear_log();
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1000002,"name":"Gold Live"})")),
            changed("Gold Live"));
  const auto targets = sent(rig.unit);
  ASSERT_EQ(targets.size(), 40u);
  // Forty pages of 500 start at offsets 0 to 39 × 500 = 19500; the limit thus covers 20,000
  // results.
  EXPECT_EQ(kit::b_series_query(targets.back())->value("offset"), "19500");
  EXPECT_EQ(rig.library.albums().size(), 2u);
}

TEST(BSeriesEdits, DeleteWaitsForARipAndForWhatItReads) {
  Rig rig;
  rig.library.add_album({.name = "Gold"});
  struct Case {
    json::Value cdstatus, background;  // null: left out
    bool busy;
  };
  // The same rule as in TheRulesAlone, now seen through the command. Either field alone is enough
  // to block, as in the third row, where the disc is idle.
  const Case cases[] = {
      {"Ripping", nullptr, true},
      {nullptr, "stripping", true},
      {"idle", "RIP", true},
      {5, nullptr, false},
      {"R\u0130P", "ready", false},
      {nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    auto status = kit::FakeUnit::default_b_series_status();
    if (!c.cdstatus.is_null()) status["cdstatus"] = c.cdstatus;
    if (!c.background.is_null()) status["background"] = c.background;
    rig.unit.set_b_series_status(status);
    rig.unit.clear_log();
    // The album is never there, so a check that lets it through searches once.
    EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1000009,"name":"Gold"})")),
              c.busy ? invalid("Wait for the rip to finish before deleting anything.") : changed("Gold"))
        << json::dump(status);
    // A busy unit is refused after its status read, before any search; an idle one gets exactly
    // one search, as the page comes back short.
    EXPECT_EQ(kit::command_count(rig.unit, "search"), c.busy ? 0u : 1u) << json::dump(status);
  }
  // Back to a status that is not busy, or the steps below could be refused for a rip instead of
  // the cause they test.
  rig.unit.set_b_series_status(kit::FakeUnit::default_b_series_status());

  // Only albums and tracks, refused before even the status is read.
  rig.unit.clear_log();
  for (const char* args : {R"({"id":3000001,"name":"ABBA"})", R"({"id":4000001,"name":"Road Trip"})",
                           R"({"id":6000001,"name":"BBC"})", R"({"id":12000001,"name":"Track 1"})"})
    EXPECT_EQ(outcome(rig.call("viroziv_delete_item", args)), invalid("Only an album or a track can be deleted."))
        << args;
  // Looks at all targets, since sent leaves out status reads and would hide one here.
  EXPECT_TRUE(rig.unit.targets().empty());

  // A failed read ends it there.
  rig.library.fault("search", kit::Reply::status_only(500));
  // The error is passed on as it came and no deletion follows: a search that failed says nothing
  // about whether the item is still there.
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1000001,"name":"Gold"})")),
            R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})");
  rig.library.fault("search", kit::Reply::text("<html>"));
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1000001,"name":"Gold"})")), BAD_REPLY);
  rig.library.clear_fault("search");
  rig.unit.route("/b2cgi.fcgi?status", kit::Reply::status_only(503));
  EXPECT_EQ(outcome(rig.call("viroziv_delete_item", R"({"id":1000001,"name":"Gold"})")),
            R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 503)."})");
  // One search for the HTTP 500 and one for the unreadable page; the 503 on the status stopped the
  // third call before it searched. No deletion was sent in any of them.
  EXPECT_EQ(kit::command_counts(rig.unit), (std::map<std::string, std::size_t>{{"search", 2}}));
  EXPECT_EQ(rig.library.albums().size(), 1u);
}

// One row for each command, shared by the three tests below, with arguments that fit a library
// whose album 1000001 is "Gold".
struct Edit {
  const char* name;
  const char* args;
  const char* word;
  std::size_t attempts;  // by a unit that takes the request and stays silent
  std::size_t status_reads;  // the command's own
};
// The order matters where the rows run against one library: the deletion comes last, and the
// rename trims to the same "Gold", so the deletion still finds its album. Reading a cover changes
// nothing and may be tried three times; the others are sent once.
const Edit EDITS[] = {
    {"viroziv_album_art", R"({"album":1000001})", "getAlbumArt", 3, 0},
    {"viroziv_set_album_art", R"({"album":1000001,"url":"http://c.test/a.jpg"})", "getArtFromURL", 1, 0},
    {"viroziv_rename", R"({"id":1000001,"name":" Gold "})", "renameID", 1, 0},
    {"viroziv_move_album", R"({"album":1000001,"artist":"ABBA"})", "moveID", 1, 0},
    {"viroziv_delete_item", R"({"id":1000001,"name":"Gold"})", "deleteID", 1, 1},
};

// After a time-out the unit may already have carried out the change, so asking again could do it
// twice. Only the cover, a plain read, is repeated.
TEST(BSeriesEdits, AChangeIsNeverSentTwiceToAUnitThatMayHaveHeardIt) {
  auto settings = b_series_rig::quick_client();
  // These two commands have time-outs of their own; both are cut to 300 ms so that waiting out
  // three silent attempts stays short.
  settings.picture_timeout = settings.unit_fetch_timeout = 300ms;
  Rig rig(settings);
  rig.library.add_album({.name = "Gold"});
  for (const auto& c : EDITS) {
    // Only the command's own word falls silent. The deletion's status read and search still work,
    // so its time-out comes from deleteID itself.
    rig.library.fault(c.word, kit::Reply::silence());
    rig.unit.clear_log();
    EXPECT_EQ(outcome(rig.call(c.name, c.args)), TIMEOUT) << c.name;
    EXPECT_EQ(kit::command_count(rig.unit, c.word), c.attempts) << c.name;
    // Lifted before the next row, so that each command meets silence only on its own request.
    rig.library.clear_fault(c.word);
  }
}

// A woken session would show up as extra status reads. The deletion's single read is its own check
// for a rip, which the table accounts for.
TEST(BSeriesEdits, NoneWakesTheSession) {
  Rig rig;
  rig.library.add_album({.name = "Gold"});
  rig.library.set_cover(1000001, "jpeg");
  for (const auto& c : EDITS) {
    Reply r;
    EXPECT_EQ(rig.polls_after(c.name, c.args, &r), c.status_reads) << c.name;
    // A command that was rejected early would also cause no polls, so each row must get past that
    // for its count to mean anything.
    EXPECT_NE(r.kind, Reply::Kind::Rejection) << c.name << outcome(r);
  }
  // Shows that the rows ran for real: the deletion at the end emptied the library.
  EXPECT_TRUE(rig.library.albums().empty());
  // Refused input must not wake the session either.
  EXPECT_EQ(rig.polls_after("viroziv_rename", R"({"id":1000001,"name":" "})"), 0u);
}

TEST(BSeriesEdits, AHelixOrNoUnitIsRefused) {
  kit::FakeUnit helix;
  kit::ConnectedSession session(helix.addr(), kit::woken_only(), b_series_rig::quick_client());
  ASSERT_TRUE(session.connected());
  kit::ConnectedSession none(std::nullopt, kit::woken_only());
  // Gives requests left over from connecting time to arrive, so the log cleared next holds only
  // what the commands send.
  std::this_thread::sleep_for(50ms);
  helix.clear_log();
  for (const auto& c : EDITS) {
    // Both sessions are taken through every row: a connected unit of the wrong family and no unit
    // at all get different refusals.
    EXPECT_EQ(outcome(session.call(c.name, c.args)), invalid("The Helix doesn't do that.")) << c.name;
    EXPECT_EQ(outcome(none.call(c.name, c.args)), NOT_CONNECTED) << c.name;
  }
  // Only the deletion asks first, and a Helix answers its status.
  EXPECT_EQ(helix.targets(), (std::vector<std::string>{"/getStatus"}));
  // Refusing the input comes before refusing the family.
  EXPECT_EQ(outcome(session.call("viroziv_album_art", R"({"album":2000001})")),
            invalid("Only an album has a cover."));
  EXPECT_EQ(outcome(session.call("viroziv_move_album", R"({"album":2000001,"artist":""})")),
            invalid("Only an album can move to another artist."));
  // With no unit, the missing connection is reported even though the name is empty as well.
  EXPECT_EQ(outcome(none.call("viroziv_rename", R"({"id":1,"name":""})")), NOT_CONNECTED);
}

}  // namespace
