// ctest-label: radio
// The radio commands through the dispatcher, against a session connected to
// a fake unit of either family on loopback.
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "helix/session/session.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"

namespace {

using commands::Reply;
using helix::model::DeviceAddr;
using kit::FakeUnit;
using namespace std::chrono_literals;

// The radio time-out far below the command time-out, so an attempt that
// waits on the wrong one shows.
helix::client::ClientSettings quick_client() {
  helix::client::ClientSettings settings;
  settings.transport.connect_timeout = 300ms;
  settings.command_timeout = 4s;
  // Between the two limits lies the 2 s bound in SilentUnitAttemptsPerRetryChoice: an attempt of
  // 200 ms stays below it and one of 4 s does not.
  settings.radio_timeout = 200ms;
  return settings;
}

// A session connected to the given unit, or to none when the address is empty. The check is
// non-fatal because GoogleTest's fatal assertions cannot be used in a constructor.
struct Rig : kit::ConnectedSession {
  explicit Rig(std::optional<DeviceAddr> unit)
      : kit::ConnectedSession(unit, kit::woken_only(), quick_client()) {
    if (unit) {
      EXPECT_TRUE(connected());
    }
  }
};

// The unit's requests other than status reads.
std::vector<kit::Request> sent(const FakeUnit& unit) {
  // The poll after a wake-up can land in the log beside the command's own request, so tests that
  // count requests have to leave status reads out.
  std::vector<kit::Request> out;
  for (auto& r : unit.requests())
    if (!kit::is_status_read(r.target)) out.push_back(std::move(r));
  return out;
}

std::vector<std::string> sent_targets(const FakeUnit& unit) {
  std::vector<std::string> out;
  for (const auto& r : sent(unit)) out.push_back(r.target);
  return out;
}

// The target with the digits of its time stamp written as N, so the whole
// target can be compared and the stamp's place is part of it.
std::string stamped(std::string_view target) {
  // For example "/x?a&time=1234&string=b" becomes "/x?a&time=N&string=b". A target without a
  // stamp, or with no digits after "&time=", is returned unchanged and so fails the comparison
  // with an expected N.
  std::string out(target);
  const std::size_t at = out.find("&time=");
  if (at == std::string::npos) return out;
  // Skips the six characters of "&time=".
  const std::size_t digits = at + 6;
  std::size_t end = digits;
  while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
  if (end == digits) return out;
  return out.replace(digits, end - digits, "N");
}

// The prefix puts the kind of the reply into the text, so one string comparison covers both kind
// and content, and a rejection cannot pass for a result. Results have no prefix: a command with
// nothing to return gives "null".
std::string dump(const Reply& r) {
  switch (r.kind) {
    case Reply::Kind::Json: return json::dump(r.value);
    case Reply::Kind::Rejection: return "rejected " + json::dump(r.value);
    case Reply::Kind::TextRejection: return "rejected text " + r.text;
    default: return "raw";
  }
}

// The text must be valid JSON, as the parse result is dereferenced unchecked. Answers that are
// meant to be unreadable use kit::Reply::text instead.
kit::Reply listing(const char* json_text) { return kit::Reply::json(*json::parse(json_text)); }

// These constants include the "rejected " prefix that dump() adds, so they are compared with its
// result and not with the bare JSON.
constexpr const char* NOT_CONNECTED =
    R"(rejected {"code":"notConnected","message":"Not connected to a Viroziv."})";
constexpr const char* BAD_REPLY =
    R"(rejected {"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})";
constexpr const char* HTTP_500 =
    R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})";
constexpr const char* NOT_YET =
    R"(rejected {"code":"invalid","message":"Dorvane can't do that on this Viroziv yet."})";

// One entry for each rule of reading a listing: HTML entities are decoded, type "dir" makes a
// folder and anything else here a station, a bare string is a name, an ftp logo is dropped while
// an https one stays, and the unknown "flag" is ignored.
constexpr const char* LISTING =
    R"([{"name":"Jazz &amp; Blues","type":"dir","logo":"ftp://x/a.png"},"Radio 1",)"
    R"({"name":"Talk","desc":"News &lt;24h&gt;","logo":"https://x/t.png","flag":true}])";
constexpr const char* LISTING_REPLY =
    R"([{"name":"Jazz & Blues","desc":null,"logo":null,"kind":"folder"},)"
    R"({"name":"Radio 1","desc":null,"logo":null,"kind":"station"},)"
    R"({"name":"Talk","desc":"News <24h>","logo":"https://x/t.png","kind":"station"}])";

// Each target is answered with the same listing, so the "null" replies show that playing and the
// acts do not pass on what the unit sends. Opening and playing an entry use the same target and
// differ only in what they make of the answer.
TEST(RadioHelix, RequestsAndReplies) {
  FakeUnit unit;
  Rig rig(unit.addr());
  struct Case {
    const char* name;
    const char* args;
    const char* method;
    const char* target;
    const char* body;  // the POST body, or null for a GET
    const char* reply;
  };
  // The search text is trimmed, including the wide space U+3000, and sent as a JSON string, so
  // quotes and backslashes are escaped again. The character U+0001 is not white space and stays,
  // written as an escape, while the accented letter goes out as its two UTF-8 bytes.
  const Case cases[] = {
      {"helix_radio_top", "{}", "GET", "/vTunerTop", nullptr, LISTING_REPLY},
      {"helix_radio_back", "{}", "GET", "/vTunerBack", nullptr, LISTING_REPLY},
      {"helix_radio_open", R"({"index":4294967295})", "GET", "/vTunerItem?index=4294967295", nullptr,
       LISTING_REPLY},
      {"helix_radio_play_listed", R"({"index":3})", "GET", "/vTunerItem?index=3", nullptr, "null"},
      {"helix_radio_search", R"({"text":" \t jazz \"fm\"\\ \u3000"})", "POST", "/vTunerSearch",
       R"("jazz \"fm\"\\")", LISTING_REPLY},
      {"helix_radio_search", R"({"text":"caf\u00e9\u0001"})", "POST", "/vTunerSearch",
       "\"caf\xc3\xa9\\u0001\"", LISTING_REPLY},
      {"helix_radio_act", R"({"act":"playResult","index":4})", "GET", "/playResult?station=4", nullptr, "null"},
      {"helix_radio_act", R"({"act":"addResult","index":4})", "GET", "/addSearchResult?station=4", nullptr, "null"},
      {"helix_radio_act", R"({"act":"addBrowsed","index":4})", "GET", "/addBrowseResult?station=4", nullptr, "null"},
      {"helix_radio_act", R"({"act":"playFavourite","index":0})", "GET", "/playFavourite?station=0", nullptr, "null"},
      {"helix_radio_act", R"({"act":"deleteFavourite","index":9})", "GET", "/deleteFavourite?station=9", nullptr,
       "null"},
  };
  for (const auto& k : cases) {
    // The route exists for this case only and is removed at the end of the pass, so a command that
    // asked for the target of an earlier case would not get the listing.
    unit.route(k.target, listing(LISTING));
    unit.clear_log();
    EXPECT_EQ(dump(rig.call(k.name, k.args)), k.reply) << k.name << k.args;
    const auto requests = sent(unit);
    // Stops on a wrong count, because the first request is read next.
    ASSERT_EQ(requests.size(), 1u) << k.name << k.args;
    EXPECT_EQ(requests[0].method, k.method) << k.name << k.args;
    EXPECT_EQ(requests[0].target, k.target) << k.name << k.args;
    if (k.body) {
      EXPECT_EQ(requests[0].body, k.body) << k.name << k.args;
      EXPECT_EQ(requests[0].header("Content-Type"), "text/plain;charset=UTF-8") << k.name << k.args;
    } else {
      EXPECT_EQ(requests[0].body, "") << k.name << k.args;
    }
    unit.unroute(k.target);
  }
}

// Sets apart the commands that need a listing from those that only need the request to succeed. An
// empty array is a listing, while an object, a string or plain text is not. The last case sends an
// object to playResult, which still succeeds because the body does not matter there.
TEST(RadioHelix, FailedReplies) {
  FakeUnit unit;
  Rig rig(unit.addr());
  struct Case {
    const char* name;
    const char* args;
    const char* target;
    kit::Reply answer;
    const char* reply;
  };
  const Case cases[] = {
      // A listing must be an array.
      {"helix_radio_top", "{}", "/vTunerTop", listing(R"({"name":"Jazz"})"), BAD_REPLY},
      {"helix_radio_back", "{}", "/vTunerBack", kit::Reply::text("OK"), BAD_REPLY},
      {"helix_radio_open", R"({"index":1})", "/vTunerItem?index=1", listing("[]"), "[]"},
      {"helix_radio_open", R"({"index":1})", "/vTunerItem?index=1", listing("{}"), BAD_REPLY},
      {"helix_radio_search", R"({"text":"x"})", "/vTunerSearch", listing("\"x\""), BAD_REPLY},
      // Only playing a listed entry takes a 404 for done.
      {"helix_radio_play_listed", R"({"index":2})", "/vTunerItem?index=2", kit::Reply::status_only(404), "null"},
      {"helix_radio_play_listed", R"({"index":2})", "/vTunerItem?index=2", kit::Reply::status_only(500), HTTP_500},
      {"helix_radio_open", R"({"index":2})", "/vTunerItem?index=2", kit::Reply::status_only(404),
       R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 404)."})"},
      {"helix_radio_act", R"({"act":"addResult","index":2})", "/addSearchResult?station=2",
       kit::Reply::status_only(404),
       R"(rejected {"code":"http","message":"The Viroziv answered with an error (HTTP 404)."})"},
      {"helix_radio_act", R"({"act":"playResult","index":2})", "/playResult?station=2", listing("{}"), "null"},
  };
  for (const auto& k : cases) {
    unit.route(k.target, k.answer);
    unit.clear_log();
    EXPECT_EQ(dump(rig.call(k.name, k.args)), k.reply) << k.name << k.args;
    // Exactly one request: an HTTP error or an unreadable body is an answer, and only silence
    // leads to another attempt.
    EXPECT_EQ(sent_targets(unit), std::vector<std::string>{k.target}) << k.name << k.args;
    unit.unroute(k.target);
  }
}

// The order is connection first, then empty text, then length. Without a unit even an empty search
// is answered with "not connected".
TEST(RadioSearch, RefusalsInTheirOrderWithoutARequest) {
  {
    Rig none(std::nullopt);
    EXPECT_EQ(dump(none.call("helix_radio_search", R"({"text":""})")), NOT_CONNECTED);
    EXPECT_EQ(dump(none.call("helix_radio_search", R"({"text":"x"})")), NOT_CONNECTED);
  }
  FakeUnit unit;
  // Any request is answered with an empty listing, so a reply of "[]" means that the search got
  // through to the unit.
  unit.fallback([](const kit::Request&) { return kit::Reply::json(json::Value::array()); });
  Rig rig(unit.addr());
  const std::string hundred(100, 'a');
  std::string hundred_wide;  // two bytes each: counted as characters, not bytes
  // Adds the six characters of a JSON escape, which the parser turns into one letter. A hundred of
  // them are 200 bytes in UTF-8, which a limit counted in bytes would refuse.
  for (int i = 0; i < 100; ++i) hundred_wide += "\\u00e4";
  const std::string empty =
      R"(rejected {"code":"invalid","message":"Type something to search for."})";
  const std::string too_long =
      R"(rejected {"code":"invalid","message":"Searches can be up to 100 characters."})";
  struct Case {
    std::string text;  // as written inside the JSON string
    std::string reply;
  };
  // The length is taken after trimming: 100 letters with spaces around them pass, and 101 letters
  // fail. A text made up only of white space, no-break and wide spaces included, counts as empty.
  const Case cases[] = {
      {"", empty},
      {" \\t\\n\\u00a0\\u2003\\u3000 ", empty},
      {hundred + "a", too_long},
      {hundred_wide + "\\u00e4", too_long},
      {"  " + hundred + " \\u3000", "[]"},
      {hundred_wide, "[]"},
  };
  for (const auto& k : cases) {
    unit.clear_log();
    Reply r;
    const std::string args = R"({"text":")" + k.text + "\"}";
    // No poll is expected even for the two searches that succeed.
    EXPECT_EQ(kit::polls_after(rig, unit, "helix_radio_search", args.c_str(), &r), 0u) << k.text;
    EXPECT_EQ(dump(r), k.reply) << k.text;
    // Accepted searches send one request and refused ones none.
    EXPECT_EQ(sent(unit).size(), k.reply == "[]" ? 1u : 0u) << k.text;
  }
}

TEST(Radio, NotConnectedAndArgumentFaults) {
  Rig none(std::nullopt);
  // The arguments hold what any of the six commands asks for, so the missing connection is the
  // only thing left to refuse.
  for (const char* name : {"helix_radio_top", "helix_radio_back", "helix_radio_open",
                           "helix_radio_play_listed", "helix_radio_search", "helix_radio_act"})
    EXPECT_EQ(dump(none.call(name, R"({"index":1,"text":"x","act":"playResult"})")), NOT_CONNECTED) << name;

  FakeUnit unit;
  unit.fallback([](const kit::Request&) { return kit::Reply::json(json::Value::array()); });
  Rig rig(unit.addr());
  struct Case {
    const char* name;
    const char* args;
    const char* reply;
  };
  // The faults are worded by kind: a string that is no act lists the valid ones, a number is a
  // wrong type, and a null text counts as missing. Names of acts are case-sensitive. The index
  // must fit a u32, so -1 and 4294967296, one past the largest, are refused.
  const Case cases[] = {
      {"helix_radio_act", R"({"act":"play","index":1})",
       "rejected text invalid args `act` for command `helix_radio_act`: unknown variant \"play\", expected "
       "one of `playResult`, `addResult`, `addBrowsed`, `playFavourite`, `deleteFavourite`"},
      {"helix_radio_act", R"({"act":1,"index":1})",
       "rejected text invalid args `act` for command `helix_radio_act`: invalid type: integer `1`, expected a "
       "radio act"},
      // The act is taken before the index.
      {"helix_radio_act", R"({"act":"PlayResult"})",
       "rejected text invalid args `act` for command `helix_radio_act`: unknown variant \"PlayResult\", "
       "expected one of `playResult`, `addResult`, `addBrowsed`, `playFavourite`, `deleteFavourite`"},
      {"helix_radio_act", R"({"act":"playResult"})",
       "rejected text invalid args `index` for command `helix_radio_act`: command helix_radio_act missing "
       "required key index"},
      {"helix_radio_open", R"({"index":-1})",
       "rejected text invalid args `index` for command `helix_radio_open`: invalid value: integer `-1`, "
       "expected u32"},
      {"helix_radio_play_listed", R"({"index":4294967296})",
       "rejected text invalid args `index` for command `helix_radio_play_listed`: invalid value: integer "
       "`4294967296`, expected u32"},
      {"helix_radio_search", R"({"text":null})",
       "rejected text invalid args `text` for command `helix_radio_search`: command helix_radio_search "
       "missing required key text"},
  };
  for (const auto& k : cases) {
    unit.clear_log();
    Reply r;
    // A fault in the arguments ends the command before it has the unit, so there is neither a
    // wake-up nor a request.
    EXPECT_EQ(kit::polls_after(rig, unit, k.name, k.args, &r), 0u) << k.args;
    EXPECT_EQ(dump(r), k.reply) << k.args;
    EXPECT_EQ(sent(unit).size(), 0u) << k.args;
  }
}

// The five browsing and playing commands wake the session once they had the
// unit, whatever came of it; a search never does.
TEST(Radio, WakeRule) {
  FakeUnit helix;
  helix.route("/vTunerTop", listing("[]"));
  // Only the top listing and the search for jazz get a good answer from this unit, so most Helix
  // cases show the wake-up after a failure.
  helix.fallback([](const kit::Request&) { return kit::Reply::status_only(500); });
  FakeUnit b_series;
  b_series.be_b_series("b2cgi.fcgi");
  struct Case {
    bool b_series;
    const char* name;
    const char* args;
    std::size_t polls;
  };
  // Each command's poll count stays the same whether it is answered, fails or is refused by the
  // client. The one exception is the unknown act, which is turned down before the command has the
  // unit.
  const Case cases[] = {
      {false, "helix_radio_top", "{}", 1},                                     // listed
      {false, "helix_radio_back", "{}", 1},                                    // 500
      {false, "helix_radio_open", R"({"index":1})", 1},                        // 500
      {false, "helix_radio_play_listed", R"({"index":1})", 1},                 // 500
      {false, "helix_radio_act", R"({"act":"addBrowsed","index":1})", 1},      // 500
      {false, "helix_radio_search", R"({"text":"jazz"})", 0},                  // listed
      {false, "helix_radio_search", R"({"text":"nothing here"})", 0},          // 500
      {false, "helix_radio_search", R"({"text":"  "})", 0},                    // refused
      {false, "helix_radio_act", R"({"act":"other","index":1})", 0},           // bridge fault
      {true, "helix_radio_top", "{}", 1},                                      // not a listing
      {true, "helix_radio_act", R"({"act":"deleteFavourite","index":1})", 1},  // refused
      {true, "helix_radio_search", R"({"text":"jazz"})", 0},                   // not a listing
  };
  // The body is the search text as a JSON string, so the quotes belong to the comparison. "nothing
  // here" gets a 500, which gives one search that succeeds and one that fails.
  helix.route("/vTunerSearch", [](const kit::Request& r) {
    return r.body == "\"jazz\"" ? kit::Reply::json(json::Value::array()) : kit::Reply::status_only(500);
  });
  Rig on_helix(helix.addr());
  Rig on_b_series(b_series.addr());
  for (const auto& k : cases) {
    // The rig and the unit must be chosen together, as the polls are counted in the log of the
    // unit that the rig is connected to.
    auto& rig = k.b_series ? on_b_series : on_helix;
    auto& unit = k.b_series ? b_series : helix;
    Reply r;
    EXPECT_EQ(kit::polls_after(rig, unit, k.name, k.args, &r), k.polls) << k.name << k.args << " " << dump(r);
  }
}

// A unit that takes the connection and says nothing: the steps that change
// what the unit plays or shows are not sent twice.
TEST(Radio, SilentUnitAttemptsPerRetryChoice) {
  FakeUnit helix;
  // The session still connects to a unit that is silent here, which the Rig constructor checks.
  helix.fallback([](const kit::Request&) { return kit::Reply::silence(); });
  FakeUnit b_series;
  // The script name has to match the prefix tested in the fallback below. Otherwise the radio
  // requests would be answered with a 404 instead of silence and would count as answered.
  b_series.be_b_series("b2gci.fcgi");
  // Silent to radio requests only, so the unit can still be identified.
  b_series.fallback([](const kit::Request& r) {
    return kit::without_time_stamp(r.target).starts_with("/b2gci.fcgi?vTuner") ? kit::Reply::silence()
                                                                                : kit::Reply::status_only(404);
  });
  struct Case {
    bool b_series;
    const char* name;
    const char* args;
    std::size_t attempts;
  };
  // Reading the top listing and searching can be repeated without harm, so they get three
  // attempts. Silence does not tell whether the unit acted on a request, and a repeated Back could
  // go up two levels, so the others get one. The counts are the same for both families.
  const Case cases[] = {
      {false, "helix_radio_top", "{}", 3},
      {false, "helix_radio_search", R"({"text":"x"})", 3},
      {false, "helix_radio_back", "{}", 1},
      {false, "helix_radio_open", R"({"index":1})", 1},
      {false, "helix_radio_play_listed", R"({"index":1})", 1},
      {false, "helix_radio_act", R"({"act":"playFavourite","index":1})", 1},
      {true, "helix_radio_top", "{}", 3},
      {true, "helix_radio_search", R"({"text":"x"})", 3},
      {true, "helix_radio_back", "{}", 1},
      {true, "helix_radio_open", R"({"index":1})", 1},
      {true, "helix_radio_play_listed", R"({"index":1})", 1},
      {true, "helix_radio_act", R"({"act":"playResult","index":1})", 1},
  };
  Rig on_helix(helix.addr());
  Rig on_b_series(b_series.addr());
  for (const auto& k : cases) {
    auto& rig = k.b_series ? on_b_series : on_helix;
    auto& unit = k.b_series ? b_series : helix;
    unit.clear_log();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dump(rig.call(k.name, k.args)),
              R"(rejected {"code":"timeout","message":"The Viroziv took too long to answer."})")
        << k.name;
    // One attempt is bounded by the radio time-out, not the command one.
    if (k.attempts == 1) {
      // 2 s lies between the radio time-out of 200 ms and the command time-out of 4 s. Commands
      // with three attempts are left out, as their total also contains the waits between attempts.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << k.name;
    }
    EXPECT_EQ(sent(unit).size(), k.attempts) << k.name << (k.b_series ? " b-series" : " helix");
  }
}

TEST(RadioBSeries, RequestTargets) {
  FakeUnit unit;
  unit.be_b_series("b2cgi.fcgi");
  // The speakers are numbered from 1 in this order, with 0 for the unit's own, so "Den" is sent as
  // sonos=2.
  unit.set_sonos(*json::parse(R"(["Kitchen","Den"])"));
  Rig rig(unit.addr());
  ASSERT_EQ(rig.client->protocol(unit.addr()), "b2cgi.fcgi");
  // Routes are written without the time stamp, which the fake unit leaves out when matching. In
  // the search text the first letters of "status" and "vTuner" are sent as %73 and %76. They
  // decode to the same text, but the words no longer appear in the target as they do in a command.
  unit.route("/b2cgi.fcgi?vTunerSearch&string=%73tatus%20quo%20%C3%A4%26%76TunerTop", listing(LISTING));
  unit.route("/b2cgi.fcgi?vTunerTop", listing(LISTING));
  unit.route("/b2cgi.fcgi?vTunerBack", listing(LISTING));

  struct Case {
    const char* name;
    const char* args;
    const char* target;  // the time stamp's digits written as N
    const char* reply;
  };
  // The order matters. vTunerLink has no route in this test, so opening is answered with something
  // that is no listing, and the client then returns the listing it last showed, which here comes
  // from Top and Back.
  const std::vector<Case> own_speakers = {
      {"helix_radio_top", "{}", "/b2cgi.fcgi?vTunerTop&time=N", LISTING_REPLY},
      {"helix_radio_back", "{}", "/b2cgi.fcgi?vTunerBack&time=N", LISTING_REPLY},
      {"helix_radio_open", R"({"index":2})", "/b2cgi.fcgi?vTunerLink&index=2&sonos=0&time=N", LISTING_REPLY},
      {"helix_radio_play_listed", R"({"index":7})", "/b2cgi.fcgi?vTunerLink&index=7&sonos=0&time=N", "null"},
      // The stamp comes before the text here.
      {"helix_radio_search", R"({"text":"  status quo \u00e4&vTunerTop "})",
       "/b2cgi.fcgi?vTunerSearch&time=N&string=%73tatus%20quo%20%C3%A4%26%76TunerTop", LISTING_REPLY},
      {"helix_radio_act", R"({"act":"playResult","index":5})",
       "/b2cgi.fcgi?vTunerPlaySearchItem&index=5&sonos=0&time=N", "null"},
  };
  // The same requests once a zone is picked: only the sonos number changes. Opening still returns
  // the listing kept from the first round.
  const std::vector<Case> in_the_den = {
      {"helix_radio_open", R"({"index":2})", "/b2cgi.fcgi?vTunerLink&index=2&sonos=2&time=N", LISTING_REPLY},
      {"helix_radio_play_listed", R"({"index":7})", "/b2cgi.fcgi?vTunerLink&index=7&sonos=2&time=N", "null"},
      {"helix_radio_act", R"({"act":"playResult","index":5})",
       "/b2cgi.fcgi?vTunerPlaySearchItem&index=5&sonos=2&time=N", "null"},
  };
  // The stamp must be the client's time in milliseconds at the moment of sending, so it is checked
  // against clock readings taken before and after the call. A fatal assertion in here leaves only
  // the lambda, and the test goes on after it.
  const auto check = [&](const std::vector<Case>& cases) {
    for (const auto& k : cases) {
      unit.clear_log();
      const std::uint64_t before = helix::client::now_ms();
      EXPECT_EQ(dump(rig.call(k.name, k.args)), k.reply) << k.name;
      const auto targets = sent_targets(unit);
      ASSERT_EQ(targets.size(), 1u) << k.name;
      EXPECT_EQ(stamped(targets[0]), k.target);
      const auto ms = kit::time_stamp(targets[0]);
      ASSERT_TRUE(ms) << targets[0];
      EXPECT_GE(*ms, before);
      EXPECT_LE(*ms, helix::client::now_ms());
    }
  };
  check(own_speakers);
  // Has to run between the two rounds, since the chosen zone stays in force for the requests that
  // follow.
  ASSERT_EQ(dump(rig.call("helix_pick_zone", R"({"zone":"Den"})")), "null");
  check(in_the_den);

  // Favourites and adding are the Helix's; nothing is sent for them.
  for (const char* act : {"addResult", "addBrowsed", "playFavourite", "deleteFavourite"}) {
    // Clears the log for each act, so the check for no request does not count the rounds above.
    unit.clear_log();
    EXPECT_EQ(dump(rig.call("helix_radio_act", (std::string(R"({"index":1,"act":")") + act + "\"}").c_str())),
              NOT_YET)
        << act;
    EXPECT_EQ(sent(unit).size(), 0u) << act;
  }

  // A search answered with something other than a listing.
  unit.route("/b2cgi.fcgi?vTunerSearch&string=x", listing("{}"));
  EXPECT_EQ(dump(rig.call("helix_radio_search", R"({"text":"x"})")), BAD_REPLY);
}

// Follows the trail the client keeps for a B-series unit: the listing shown and the names of the
// levels leading to it. The steps build on each other, so moving one changes the crumbs expected
// after it.
TEST(RadioBSeries, TrailWalk) {
  FakeUnit unit;
  unit.be_b_series("b2cgi.fcgi");
  // The entries opened later are index 2 of the first listing, "Jazz", and index 0 of the second,
  // "Bebop & Cool". The last listing has a single entry, so index 2 lies past its end.
  const char* a = R"([{"name":"Genres","type":"dir"},{"name":"Local","type":"dir"},{"name":"Jazz","type":"dir"}])";
  const char* b = R"([{"name":"Bebop &amp; Cool","type":"dir"},"Smooth FM"])";
  const char* c = R"([{"name":"Blue Note Radio","type":"station"}])";
  const char* d = R"(["Just one"])";
  unit.route("/b2cgi.fcgi?vTunerTop", listing(a));
  unit.route("/b2cgi.fcgi?vTunerLink&index=2&sonos=0", listing(b));
  unit.route("/b2cgi.fcgi?vTunerLink&index=0&sonos=0", listing(c));
  // The answers for 5, 6 and 8 are an empty array, plain text and an object, none of which counts
  // as a new level. Index 9 is an HTTP error, which is reported instead.
  unit.route("/b2cgi.fcgi?vTunerLink&index=5&sonos=0", listing("[]"));
  unit.route("/b2cgi.fcgi?vTunerLink&index=6&sonos=0", kit::Reply::text("playing"));
  unit.route("/b2cgi.fcgi?vTunerLink&index=8&sonos=0", listing(R"({"name":"x"})"));
  unit.route("/b2cgi.fcgi?vTunerLink&index=9&sonos=0", kit::Reply::status_only(500));
  unit.route("/b2cgi.fcgi?vTunerBack", listing(d));
  Rig rig(unit.addr());
  auto& client = *rig.client;
  const DeviceAddr addr = unit.addr();

  // Builds the expected reply with the model's own functions, so this test checks which listing
  // comes back. How entries are read is compared with fixed text in RequestsAndReplies.
  const auto items = [](const char* text) { return json::dump(helix::model::to_json(
                                                 helix::model::radio_items_from_json(*json::parse(text)))); };
  // A unit without a trail counts as having no crumbs, so the comparisons need no separate check.
  const auto crumbs = [&] { return client.trail(addr) ? client.trail(addr)->crumbs : std::vector<std::string>{}; };
  // The crumbs reach the page with the poll that the command's wake-up brings.
  const auto shows = [&](const std::string& breadcrumbs) {
    // The poll runs apart from the command and may finish after the reply, so the status is waited
    // for. Until the first one arrives there may be none at all.
    return kit::eventually([&] {
      const auto status = rig.session->snapshot().status;
      return status && status->breadcrumbs == breadcrumbs;
    });
  };

  EXPECT_EQ(dump(rig.call("helix_radio_top")), items(a));
  EXPECT_EQ(crumbs(), (std::vector<std::string>{"Top"}));
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":2})")), items(b));
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":0})")), items(c));
  // Each name comes from the listing that was shown when the entry was opened, with its entities
  // already decoded.
  EXPECT_EQ(crumbs(), (std::vector<std::string>{"Top", "Jazz", "Bebop & Cool"}));
  EXPECT_TRUE(shows("Top>Jazz>Bebop & Cool"));

  // Answers that are no listing, and a failure, keep the listing shown and the crumbs.
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":5})")), items(c));
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":6})")), items(c));
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":8})")), items(c));
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":9})")), HTTP_500);
  // Playing and searching leave the trail alone.
  EXPECT_EQ(dump(rig.call("helix_radio_play_listed", R"({"index":0})")), "null");
  EXPECT_EQ(dump(rig.call("helix_radio_search", R"({"text":"jazz"})")), BAD_REPLY);
  EXPECT_EQ(client.trail(addr)->items, helix::model::radio_items_from_json(*json::parse(c)));
  EXPECT_TRUE(shows("Top>Jazz>Bebop & Cool"));

  // Back takes one crumb off, but never the last.
  EXPECT_EQ(dump(rig.call("helix_radio_back")), items(d));
  EXPECT_EQ(crumbs(), (std::vector<std::string>{"Top", "Jazz"}));
  EXPECT_EQ(dump(rig.call("helix_radio_back")), items(d));
  EXPECT_EQ(dump(rig.call("helix_radio_back")), items(d));
  EXPECT_EQ(crumbs(), (std::vector<std::string>{"Top"}));
  EXPECT_TRUE(shows("Top"));
  EXPECT_EQ(client.trail(addr)->items, helix::model::radio_items_from_json(*json::parse(d)));

  // An index past the listing shown names the level "Folder".
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":2})")), items(b));
  EXPECT_EQ(crumbs(), (std::vector<std::string>{"Top", "Folder"}));

  // A failed top keeps the trail.
  unit.route("/b2cgi.fcgi?vTunerTop", kit::Reply::status_only(500));
  EXPECT_EQ(dump(rig.call("helix_radio_top")), HTTP_500);
  EXPECT_EQ(crumbs(), (std::vector<std::string>{"Top", "Folder"}));
}

// Covers commands that come before any top listing, when the trail has neither a listing nor
// crumbs. The second unit gives the last case a trail untouched by the first two.
TEST(RadioBSeries, FreshTrail) {
  FakeUnit unit;
  unit.be_b_series("b2cgi.fcgi");
  unit.route("/b2cgi.fcgi?vTunerLink&index=7&sonos=0", listing(R"(["A"])"));
  unit.route("/b2cgi.fcgi?vTunerLink&index=1&sonos=0", listing("[]"));
  unit.route("/b2cgi.fcgi?vTunerBack", listing(R"(["B"])"));
  FakeUnit other;
  other.be_b_series("b2cgi.fcgi");
  other.route("/b2cgi.fcgi?vTunerLink&index=7&sonos=0", listing(R"(["A"])"));
  {
    // No listing on a fresh trail: nothing to show, and no crumbs.
    Rig rig(unit.addr());
    // The usual fallback is the listing shown, which is still empty. The trail then equals a
    // default one, so the attempt left nothing behind.
    EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":1})")), "[]");
    EXPECT_EQ(rig.client->trail(unit.addr()), helix::client::RadioTrail{});
    // Back on an empty trail keeps it without crumbs.
    EXPECT_EQ(dump(rig.call("helix_radio_back")), R"([{"name":"B","desc":null,"logo":null,"kind":"station"}])");
    EXPECT_EQ(rig.client->trail(unit.addr())->crumbs, std::vector<std::string>{});
    // With no crumbs the result is empty, not a list of length zero, so a caller can tell that
    // there is nothing to show.
    EXPECT_EQ(rig.client->radio_crumbs(unit.addr()), std::nullopt);
  }
  Rig rig(other.addr());
  EXPECT_EQ(dump(rig.call("helix_radio_open", R"({"index":7})")), R"([{"name":"A","desc":null,"logo":null,"kind":"station"}])");
  // There was no listing to take a name from, so the level is called "Folder", and it stands alone
  // because Top was not opened first.
  EXPECT_EQ(rig.client->trail(other.addr())->crumbs, std::vector<std::string>{"Folder"});
}

}  // namespace
