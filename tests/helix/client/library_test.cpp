// ctest-label: bseries
// The B-series library reads of the unit client: the search path, and list
// replies read as items, against a scripted library on a fake unit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "kit/b_series_query.hpp"
#include "kit/fake_library.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

using helix::b_series::Item;
using helix::b_series::ItemKind;
using helix::client::ClientSettings;
using helix::client::HelixClient;
using helix::client::HelixError;
using helix::client::ItemsResult;
using helix::client::Protocol;
using helix::client::SearchKind;
using kit::FakeLibrary;
using kit::FakeUnit;
using kit::Reply;
using namespace std::chrono_literals;

// Checks the client's B-series calls, from the paths they build to the items they read from the
// replies. The path builders take the time stamp as an argument, so they are compared as plain
// strings. The other tests go through a fake unit with a scripted library on it, which answers
// searches and lists and can be told to fail for one command. The client must have learned the
// unit's CGI name first, as it refuses these calls for any other address without sending a
// request. The settings here keep the tests against a silent unit short.
ClientSettings quick() {
  ClientSettings s;
  s.transport.connect_timeout = 100ms;
  s.retry_waits = {20ms, 40ms};
  s.command_timeout = 300ms;
  return s;
}

// Flattens a result into one string, such as "Gold,Arrival", so that a failed call shows its
// message in the comparison. An empty list gives an empty string.
std::string names(const ItemsResult& items) {
  if (!items) return "error: " + items.error().message();
  std::string out;
  for (const auto& item : *items) out += (out.empty() ? "" : ",") + item.name;
  return out;
}

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() {
    unit.be_b_series("b2cgi.fcgi");
    library.install(unit);
    // Teaching the name directly avoids identify(), whose requests would otherwise stand in the
    // unit's log and upset the counts.
    client.learn(unit.addr(), Protocol::BSeries("b2cgi.fcgi"));
  }

  ItemsResult search(SearchKind kind, std::string text, std::uint32_t offset, std::uint32_t count) {
    return io.run(client.b_series_search(unit.addr(), kind, std::move(text), offset, count));
  }
  ItemsResult items(std::string command) {
    return io.run(client.b_series_items(unit.addr(), std::move(command)));
  }

  kit::IoThread io{2};
  FakeUnit unit;
  FakeLibrary library;
  // Declared last, so it is destroyed first, while the threads it runs on still exist.
  HelixClient client{io.executor(), quick()};
};

TEST(SearchPath, StampStandsJustBeforeTheText) {
  // The spaces around the text are trimmed, and exactly one of the five kinds is set to Y.
  EXPECT_EQ(HelixClient::b_series_search_path("b2cgi.fcgi", SearchKind::albums, " abba ", 0, 50,
                                              1'700'000'000'123),
            "b2cgi.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=0&count=50"
            "&time=1700000000123&string=abba");

  struct Case {
    SearchKind kind;
    std::uint32_t offset, count;
    const char* flags_and_window;
  };
  // The count is held between 1 and 1000: 0 becomes 1 and 5000 becomes 1000, while 999 and 1000
  // pass unchanged. The offset isn't limited, up to the largest 32-bit value.
  const Case cases[] = {
      {SearchKind::artists, 0, 0, "artists=Y&albums=N&tracks=N&radio=N&video=N&offset=0&count=1"},
      {SearchKind::tracks, 10, 999, "artists=N&albums=N&tracks=Y&radio=N&video=N&offset=10&count=999"},
      {SearchKind::albums, 0, 1000, "artists=N&albums=Y&tracks=N&radio=N&video=N&offset=0&count=1000"},
      {SearchKind::albums, 4294967295u, 5000,
       "artists=N&albums=Y&tracks=N&radio=N&video=N&offset=4294967295&count=1000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HelixClient::b_series_search_path("b2gci.fcgi", c.kind, "x", c.offset, c.count, 7),
              std::string("b2gci.fcgi?search&") + c.flags_and_window + "&time=7&string=x");
}

TEST(SearchPath, FreeTextArrivesIntactAndNeverAsASeparator) {
  struct Case {
    const char* text;
    const char* sent;     // after "&string="
    const char* decoded;  // what the unit reads back
  };
  // Trimming also takes the no-break space and the wide U+3000 space. An inner space is sent as
  // %20 and a plus as %2B, so the two can't be confused. A command word within the text gets its
  // first letter encoded, so status is sent as %73tatus; the raw target then doesn't contain the
  // word, yet it decodes to the same text.
  const Case cases[] = {
      {"   ", "", ""},
      {"\u00a0 Abba\u3000", "Abba", "Abba"},
      {"a&b=c#d?e f", "a%26b%3Dc%23d%3Fe%20f", "a&b=c#d?e f"},
      {"status", "%73tatus", "status"},
      {"my search", "my%20%73earch", "my search"},
      {"Björk", "Bj%C3%B6rk", "Björk"},
      {"x+y%z", "x%2By%25z", "x+y%z"},
  };
  for (const auto& c : cases) {
    const std::string path =
        HelixClient::b_series_search_path("b2cgi.fcgi", SearchKind::tracks, c.text, 0, 20, 99);
    // The 8 is the length of "&string=". The text is the last parameter, so everything after that
    // point belongs to it.
    const std::string tail = path.substr(path.find("&string=") + 8);
    EXPECT_EQ(tail, c.sent) << c.text;
    EXPECT_EQ(tail.find_first_of("&=#? "), std::string::npos) << c.text;
    // The builder returns a path without a leading slash, while the helper reads a request target,
    // which has one.
    const auto query = kit::b_series_query("/" + path);
    ASSERT_TRUE(query) << path;
    // The exact list of keys proves that a text like a&b=c#d?e f adds no parameter of its own and
    // cuts none off.
    EXPECT_EQ(query->keys(), (std::vector<std::string>{"search", "artists", "albums", "tracks", "radio",
                                                       "video", "offset", "count", "time", "string"}));
    EXPECT_EQ(query->value("string"), c.decoded) << c.text;
  }
}

TEST_F(LibraryTest, SearchFiltersAndPagesOnTheUnit) {
  library.add_artist({.name = "ABBA"});
  library.add_artist({.name = "Abbey Lincoln"});
  for (const char* name : {"Gold", "Arrival", "Abbey Road", "Waterloo"})
    library.add_album({.name = name, .artist = "ABBA"});
  library.add_track({.name = "Golden Hours"});

  const std::uint64_t before = helix::client::now_ms();
  // The text is trimmed to "r", which is in three of the four names; Gold has none.
  EXPECT_EQ(names(search(SearchKind::albums, " r ", 0, 50)), "Arrival,Abbey Road,Waterloo");
  const std::uint64_t after = helix::client::now_ms();
  const auto targets = unit.targets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(kit::without_time_stamp(targets[0]),
            "/b2cgi.fcgi?search&artists=N&albums=Y&tracks=N&radio=N&video=N&offset=0&count=50&string=r");
  const auto stamp = kit::time_stamp(targets[0]);
  ASSERT_TRUE(stamp);
  EXPECT_GE(*stamp, before);
  EXPECT_LE(*stamp, after);
  EXPECT_TRUE(targets[0].ends_with("&time=" + std::to_string(*stamp) + "&string=r"));

  // The offset counts matches, not albums: of Arrival, Abbey Road and Waterloo it skips the first.
  EXPECT_EQ(names(search(SearchKind::albums, "r", 1, 1)), "Abbey Road");
  // An empty text matches every album, so offset 3 leaves the last of four, and asking for ten is
  // no error.
  EXPECT_EQ(names(search(SearchKind::albums, "", 3, 10)), "Waterloo");
  EXPECT_EQ(names(search(SearchKind::artists, "abb", 0, 10)), "ABBA,Abbey Lincoln");
  EXPECT_EQ(names(search(SearchKind::tracks, "GOLD", 0, 10)), "Golden Hours");
  // The unit may give fewer entries than asked for. The client hands the short page on and doesn't
  // fetch the rest.
  library.page_limit(2);
  EXPECT_EQ(names(search(SearchKind::albums, "", 0, 1000)), "Gold,Arrival");

  // Items keep the unit's order and every field the listing gave.
  library.page_limit(std::nullopt);
  const auto gold = search(SearchKind::albums, "gold", 0, 1);
  ASSERT_TRUE(gold);
  // Fields that the listing doesn't give stay empty; they aren't filled with blanks or zeros.
  EXPECT_EQ(*gold, (std::vector<Item>{{1000001, ItemKind::album, "Gold", "ABBA", std::nullopt, std::nullopt}}));
}

TEST_F(LibraryTest, ListRepliesAreReadAsItemsOrRefused) {
  const std::string target = "/b2cgi.fcgi?listplaylists";
  // The second entry has no length and has spaces around its name, to show that the count stays
  // empty and the name is trimmed.
  const std::string two = R"([{"id":4000001,"name":"Road Trip","length":3},{"id":4000002,"name":" Chill "}])";
  struct Case {
    std::string body;
    const char* expected;
  };
  // A list may come bare or under "items" in an object. Single entries are dropped when the id
  // isn't a number, the name is missing or the entry isn't an object, while an id given as "
  // 4000004 " is accepted. Anything that isn't a list at all fails the whole reply. The last body
  // would be a valid empty list, so only its size, two bytes over 4 MiB, gets it refused.
  const Case cases[] = {
      {"[]", ""},
      {two, "Road Trip,Chill"},
      {R"({"total":2,"items":)" + two + "}", "Road Trip,Chill"},
      {R"([{"id":"x","name":"No id"},{"id":4000003},7,{"id":" 4000004 ","name":"Kept"}])", "Kept"},
      {"{}", "error: The Viroziv sent a reply Dorvane couldn't read."},
      {"7", "error: The Viroziv sent a reply Dorvane couldn't read."},
      {"not json", "error: The Viroziv sent a reply Dorvane couldn't read."},
      {"[" + std::string(4 * 1024 * 1024, ' ') + "]", "error: The Viroziv sent a reply Dorvane couldn't read."},
  };
  for (const auto& c : cases) {
    unit.route(target, Reply::text(c.body));
    // The cut to 80 characters keeps the 4 MiB body out of a failure message.
    EXPECT_EQ(names(items("listplaylists")), c.expected) << c.body.substr(0, 80);
  }

  unit.route(target, Reply::text(two));
  const auto listed = items("listplaylists");
  ASSERT_TRUE(listed);
  // The unit's "length" comes out as "count". The entries don't state a kind, so "playlist"
  // follows from the command that was asked.
  EXPECT_EQ(json::dump(helix::b_series::to_json(*listed)),
            R"([{"id":4000001,"kind":"playlist","name":"Road Trip","artist":null,"album":null,"count":3},)"
            R"({"id":4000002,"kind":"playlist","name":"Chill","artist":null,"album":null,"count":null}])");
  // The route was set without a stamp, yet the request carries one; the fake unit matches the two
  // regardless.
  EXPECT_TRUE(unit.targets().back().starts_with(target + "&time="));
}

TEST_F(LibraryTest, TheLibraryServesCoversByteForByte) {
  // The length is given because the data contains a zero byte, where a plain C string would end.
  const std::string png("\x89PNG\0\xff\r\n", 8);
  library.set_cover(1000002, png);
  const auto cover = io.run(client.request_b_series(unit.addr(), "getAlbumArt&id=1000002",
                                                    helix::client::Retry::Never));
  ASSERT_TRUE(cover);
  EXPECT_EQ(*cover, png);
  // No cover was set for this id, so the library answers 404 and the error reaches the caller
  // unchanged.
  EXPECT_EQ(io.run(client.request_b_series(unit.addr(), "getAlbumArt&id=1000003",
                                           helix::client::Retry::Never)).error(),
            HelixError::http(404));
}

TEST_F(LibraryTest, AHelixIsRefusedWithoutARequest) {
  FakeUnit helix;
  client.learn(helix.addr(), Protocol::Helix);
  const HelixError refused = HelixError::invalid("The Helix doesn't do that.");
  EXPECT_EQ(io.run(client.b_series_items(helix.addr(), "listalbum&id=1000001")).error(), refused);
  EXPECT_EQ(io.run(client.b_series_search(helix.addr(), SearchKind::albums, "a", 0, 1)).error(), refused);
  // A unit never identified reads like a Helix.
  FakeUnit unknown;
  EXPECT_EQ(io.run(client.b_series_search(unknown.addr(), SearchKind::albums, "a", 0, 1)).error(), refused);
  // The refusal must come from what the client has learned, before any connection is made.
  EXPECT_EQ(helix.request_count() + unknown.request_count(), 0u);
}

TEST(NamedPath, TheNameComesLastAfterTheStampAsGiven) {
  EXPECT_EQ(HelixClient::b_series_named_path("b2cgi.fcgi", "renameID&id=2000005", "New Name", 17),
            "b2cgi.fcgi?renameID&id=2000005&time=17&name=New%20Name");
  // Callers trim; the operation only guards.
  EXPECT_EQ(HelixClient::b_series_named_path("b2gci.fcgi", "newPlaylist", " a&b=c#d ", 5),
            "b2gci.fcgi?newPlaylist&time=5&name=%20a%26b%3Dc%23d%20");
  // A name equal to a command gets its first letter encoded here too, so the raw target holds
  // moveID as its only command word.
  EXPECT_EQ(HelixClient::b_series_named_path("b2cgi.fcgi", "moveID&id=1000002", "deleteID", 5),
            "b2cgi.fcgi?moveID&id=1000002&time=5&name=%64eleteID");
  // An empty name is still sent as an empty parameter; the builder doesn't refuse it.
  EXPECT_EQ(HelixClient::b_series_named_path("b2cgi.fcgi", "newPlaylist", "", 5), "b2cgi.fcgi?newPlaylist&time=5&name=");
}

TEST_F(LibraryTest, ANamedRequestIsSentOnceAndItsReplyDropped) {
  library.add_album({.name = "Gold"});
  const auto named = [&](std::string command, std::string name) {
    return io.run(client.request_b_series_named(unit.addr(), std::move(command), std::move(name)));
  };
  const std::uint64_t before = helix::client::now_ms();
  EXPECT_TRUE(named("renameID&id=1000001", "Gold (Live)"));
  const auto target = unit.targets().back();
  // If the stamp is missing, value_or(0) turns that into a plain mismatch instead of an exception.
  EXPECT_EQ(target, "/b2cgi.fcgi?renameID&id=1000001&time=" + std::to_string(kit::time_stamp(target).value_or(0)) +
                        "&name=Gold%20%28Live%29");
  EXPECT_GE(kit::time_stamp(target).value_or(0), before);
  EXPECT_EQ(library.albums().at(0).name, "Gold (Live)");

  library.fault("newPlaylist", Reply::text("not even JSON"));
  // The reply's body isn't parsed, so text that isn't JSON still counts as success. The HTTP
  // status and the size limit do apply, as the next two faults show.
  EXPECT_TRUE(named("newPlaylist", "x"));
  library.fault("newPlaylist", Reply::status_only(500));
  EXPECT_EQ(named("newPlaylist", "x").error(), HelixError::http(500));
  library.fault("newPlaylist", Reply::text(std::string(4 * 1024 * 1024 + 1, 'x')));
  EXPECT_EQ(named("newPlaylist", "x").error(), HelixError::bad_reply());
  // The log is emptied so that the count below covers only the request that meets silence.
  unit.clear_log();
  library.fault("newPlaylist", Reply::silence());
  EXPECT_EQ(named("newPlaylist", "x").error(), HelixError::timeout(false));
  // A silent unit may have carried out the command all the same, so a second newPlaylist could
  // create a second playlist. The request is therefore never repeated.
  EXPECT_EQ(kit::command_counts(unit), (std::map<std::string, std::size_t>{{"newPlaylist", 1}}));

  FakeUnit helix;
  client.learn(helix.addr(), Protocol::Helix);
  EXPECT_EQ(io.run(client.request_b_series_named(helix.addr(), "newPlaylist", "x")).error(),
            HelixError::invalid("The Helix doesn't do that."));
  EXPECT_EQ(helix.request_count(), 0u);
}

TEST_F(LibraryTest, ASearchPageCountsTheUnitsEntries) {
  library.add_album({.name = "A1"});
  library.add_album({.name = "A2", .unreadable = true});
  library.add_album({.name = "A3"});
  const auto page = io.run(client.b_series_search_listing(unit.addr(), SearchKind::albums, "a", 0, 3));
  ASSERT_TRUE(page);
  // The length counts the unit's entries, including the one that can't be read. A caller that
  // pages must add this to its offset: 0 + 3 goes on after A3, while adding the 2 readable items
  // would ask for A3 again.
  EXPECT_EQ(page->length, 3u);
  EXPECT_EQ(page->items.size(), 2u);
  // An object without a list is an unreadable reply and must not pass for an empty last page.
  library.fault("search", Reply::json(json::Value::object()));
  EXPECT_EQ(io.run(client.b_series_search_listing(unit.addr(), SearchKind::albums, "a", 0, 3)).error(),
            HelixError::bad_reply());
}

TEST_F(LibraryTest, ReadsAreAskedAgainWhenTheUnitStaysSilent) {
  library.fault("search", Reply::silence());
  library.fault("listalbum", Reply::silence());
  EXPECT_EQ(search(SearchKind::tracks, "a", 0, 5).error(), HelixError::timeout(false));
  EXPECT_EQ(items("listalbum&id=1000001").error(), HelixError::timeout(false));
  // Reading changes nothing on the unit, so both commands use all three attempts that the two
  // waits allow, unlike the named requests above.
  EXPECT_EQ(kit::command_counts(unit), (std::map<std::string, std::size_t>{{"listalbum", 3}, {"search", 3}}));

  // An HTTP error is an answer: never asked again.
  library.fault("listartist", Reply::status_only(500));
  EXPECT_EQ(items("listartist&id=3000001").error(), HelixError::http(500));
  EXPECT_EQ(kit::command_count(unit, "listartist"), 1u);
}

}  // namespace
