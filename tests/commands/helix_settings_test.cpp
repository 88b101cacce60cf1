// ctest-label: settings
// The settings, CD and SD-card commands and cover pictures through the
// dispatcher, against a session connected to a fake unit on loopback.
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include "helix/client/generic_settings.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "kit/command_rig.hpp"
#include "kit/fake_unit.hpp"
#include "kit/generic_settings.hpp"

namespace {

using commands::Reply;
using kit::FakeUnit;
using kit::commands_sent;
using kit::polls_after;
using kit::quick_client;
using namespace std::chrono_literals;

// The rig, with calls that can be started together.
struct Connected : kit::CommandRig {
  using kit::CommandRig::CommandRig;

  // Starts a command without waiting for its answer, so a test can have several in progress. The
  // callback shares ownership of the promise, which therefore outlives this call when the reply
  // comes later. The promise can be set once only, so a second reply to one command would throw.
  // The arguments must be valid JSON, since the parse result is dereferenced unchecked.
  std::future<Reply> start(const std::string& name, const std::string& args) const {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto reply = promise->get_future();
    commands::dispatch_or_reject(context, name, *json::parse(args),
                                 [promise](Reply r) { promise->set_value(std::move(r)); });
    return reply;
  }
};

// A wrong kind is recorded as a failure but does not stop the test, and the value is still
// returned for comparison. Comparing the dumped text makes the order of the members part of the
// check.
std::string rejection(const Reply& r) {
  EXPECT_EQ(r.kind, Reply::Kind::Rejection);
  return json::dump(r.value);
}

// Dumped the same way as in rejection(), so quotes inside the message are escaped alike on both
// sides of a comparison.
std::string invalid(const std::string& message) {
  return json::dump({{"code", "invalid"}, {"message", message}});
}

// Compact and in the unit's order, as the unit writes it: "name" has no
// numeric value, "flipped" gives its range upside down, "pad" a step that is
// no step.
const char* const SETTINGS =
    R"({"volumeLimit":{"label":"Volume limit","text":"The loudest it goes","value":3,"min":0,"max":5,"step":1,"unit":"dB"},)"
    R"("name":{"label":"Name","value":"Den"},)"
    R"("balance":{"value":0,"extra":[1,2.5,"x"]},)"
    R"("flipped":{"label":"Flipped","value":5,"min":10,"max":0},)"
    R"("pad":{"value":1.5,"min":0,"max":10,"step":0}})";

// The list holds four of the five settings, because the value of "name" is a string. A missing
// label falls back to the key, as for "balance", and other missing members become null. The step
// of 0 in "pad" is also given as null, while the upside-down range of "flipped" is passed on as it
// stands.
TEST(HelixSettings, ListsTheReadableSettingsInTheUnitsOrder) {
  FakeUnit unit;
  kit::GenericSettings settings(unit, *json::parse(SETTINGS));
  Connected c(unit.addr());
  const Reply r = c.call("helix_settings");
  ASSERT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
  EXPECT_EQ(json::dump(r.value),
            R"([{"key":"volumeLimit","label":"Volume limit","text":"The loudest it goes","value":3.0,"min":0.0,"max":5.0,"step":1.0},)"
            R"({"key":"balance","label":"balance","text":null,"value":0.0,"min":null,"max":null,"step":null},)"
            R"({"key":"flipped","label":"Flipped","text":null,"value":5.0,"min":10.0,"max":0.0,"step":null},)"
            R"({"key":"pad","label":"pad","text":null,"value":1.5,"min":0.0,"max":10.0,"step":null}])");
  // One read serves the whole list.
  EXPECT_EQ(commands_sent(unit), std::vector<std::string>{"/getGenericSettings"});
}

// The unit takes the settings as one object, so a change is a read followed by a write of
// everything. The expected body is the original text with a single member replaced, which shows
// that unread members such as "extra", and the order of the keys, come through unchanged.
TEST(HelixSetSetting, WritesBackTheWholeObjectWithOneValueChanged) {
  FakeUnit unit;
  Connected c(unit.addr());
  // The stored value is a whole number within the range. With a range of 0 to 5, 7.5 becomes 5 and
  // -2 becomes 0. Without a range, halves round away from zero: 2.5 gives 3 and -0.5 gives -1.
  // Values too big for a signed 64-bit integer stop at its limits. The ends of "flipped" are taken
  // in either order, so 20 becomes 10 and -3 becomes 0.
  const struct {
    const char* key;
    const char* value;
    const char* member_before;
    const char* member_after;
  } cases[] = {
      {"volumeLimit", "7.5", R"("value":3,"min":0,"max":5)", R"("value":5,"min":0,"max":5)"},
      {"volumeLimit", "-2", R"("value":3,"min":0,"max":5)", R"("value":0,"min":0,"max":5)"},
      {"volumeLimit", "4", R"("value":3,"min":0,"max":5)", R"("value":4,"min":0,"max":5)"},
      {"balance", "2.5", R"("balance":{"value":0,)", R"("balance":{"value":3,)"},
      {"balance", "-2.5", R"("balance":{"value":0,)", R"("balance":{"value":-3,)"},
      {"balance", "-0.5", R"("balance":{"value":0,)", R"("balance":{"value":-1,)"},
      {"balance", "1e300", R"("balance":{"value":0,)", R"("balance":{"value":9223372036854775807,)"},
      {"balance", "-1e300", R"("balance":{"value":0,)", R"("balance":{"value":-9223372036854775808,)"},
      {"flipped", "20", R"("value":5,"min":10,"max":0)", R"("value":10,"min":10,"max":0)"},
      {"flipped", "-3", R"("value":5,"min":10,"max":0)", R"("value":0,"min":10,"max":0)"},
      {"pad", "0.7", R"("value":1.5,"min":0)", R"("value":1,"min":0)"},
  };
  for (const auto& k : cases) {
    // Built anew for each case, so that the write of one case is not the starting point of the
    // next and posted() starts out empty.
    kit::GenericSettings settings(unit, *json::parse(SETTINGS));
    unit.clear_log();
    const std::string args = std::string(R"({"key":")") + k.key + R"(","value":)" + k.value + "}";
    const Reply r = c.call("helix_set_setting", args.c_str());
    ASSERT_EQ(r.kind, Reply::Kind::Json) << args << json::dump(r.value);

    std::string expected = SETTINGS;
    // Finds the first match only, so member_before carries enough of the neighbouring text to
    // point at the right setting. A bare "value":5 would not say which setting is meant once
    // another one held a 5.
    const auto at = expected.find(k.member_before);
    ASSERT_NE(at, std::string::npos) << k.member_before;
    expected.replace(at, std::string(k.member_before).size(), k.member_after);
    // Stops the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(settings.posted().size(), 1u) << args;
    EXPECT_EQ(settings.posted()[0], expected) << args;

    // The full log is used here, status reads included, so a poll set off by the change would also
    // break the count of two.
    const auto requests = unit.requests();
    ASSERT_EQ(requests.size(), 2u) << args;
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/getGenericSettings");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/setGenericSettings");
    // The body is JSON, but it is sent as plain text.
    EXPECT_EQ(requests[1].header("Content-Type"), "text/plain;charset=UTF-8");

    // The reply lists the settings as sent, the changed one with its stored
    // whole number.
    ASSERT_TRUE(r.value.is_array());
    for (const auto& s : r.value)
      if (s["key"] == k.key) {
        // Compared as doubles because the reply writes 5.0 where the unit stores 5. For 1e300 the
        // stored 9223372036854775807 has no exact double, and both sides round to the same
        // neighbour.
        EXPECT_EQ(s["value"], settings.object()[k.key]["value"].get<double>()) << args;
      }
    // "name" was posted back with the rest but is still left out of the reply.
    EXPECT_EQ(r.value.size(), 4u);
  }

  // The reply in full for one change.
  kit::GenericSettings settings(unit, *json::parse(SETTINGS));
  const Reply r = c.call("helix_set_setting", R"({"key":"volumeLimit","value":7.5})");
  EXPECT_EQ(json::dump(r.value[0]),
            R"({"key":"volumeLimit","label":"Volume limit","text":"The loudest it goes","value":5.0,"min":0.0,"max":5.0,"step":1.0})");
}

// Covers the three places where a change can stop: the key is not found in what was read, the read
// itself is no use, or the write fails. In the first two no write may follow.
TEST(HelixSetSetting, RefusalsAndFailuresWriteNothing) {
  FakeUnit unit;
  Connected c(unit.addr());
  kit::GenericSettings settings(unit, *json::parse(SETTINGS));
  // Keys are matched exactly, so a different case or a trailing space makes an unknown key, and
  // the message quotes the key as it was given.
  const struct {
    const char* args;
    std::string error;
  } cases[] = {
      {R"({"key":"volumelimit","value":1})", invalid("This Helix has no \"volumelimit\" setting.")},
      {R"({"key":"volumeLimit ","value":1})", invalid("This Helix has no \"volumeLimit \" setting.")},
      // In the object, but without a value that reads as a number.
      {R"({"key":"name","value":1})", invalid("This Helix has no \"name\" setting.")},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(rejection(c.call("helix_set_setting", k.args)), k.error) << k.args;
  }
  EXPECT_TRUE(settings.posted().empty());

  // A bad read: nothing is written either.
  const struct {
    kit::Reply read;
    const char* error;
  } reads[] = {
      {kit::Reply::json(*json::parse("[1,2]")),
       R"({"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})"},
      {kit::Reply::text("{\"a\":"),
       R"({"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})"},
      {kit::Reply::status_only(503),
       R"({"code":"http","message":"The Viroziv answered with an error (HTTP 503)."})"},
  };
  for (const auto& k : reads) {
    unit.route("/getGenericSettings", k.read);
    unit.clear_log();
    EXPECT_EQ(rejection(c.call("helix_set_setting", R"({"key":"pad","value":1})")), k.error);
    EXPECT_EQ(rejection(c.call("helix_settings")), k.error);
    // One read for each of the two commands: no write followed, and an answer that is bad, unlike
    // no answer, is not asked for again.
    EXPECT_EQ(commands_sent(unit), (std::vector<std::string>{"/getGenericSettings", "/getGenericSettings"}));
  }

  // The write failing is the command's failure.
  kit::GenericSettings again(unit, *json::parse(SETTINGS));
  unit.route("/setGenericSettings", kit::Reply::status_only(500));
  EXPECT_EQ(rejection(c.call("helix_set_setting", R"({"key":"pad","value":1})")),
            R"({"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})");
}

// Calls the client function directly, since JSON has no way to write NaN or infinity and these
// values could not be passed as arguments. The setting has no range, so it is not the limits that
// refuse them, and the message uses the label rather than the key.
TEST(HelixSetSetting, ValuesThatAreNoNumberAreRefusedByLabel) {
  helix::model::Setting setting{.key = "volumeLimit", .label = "Volume limit", .value = 3};
  for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    const auto got = helix::client::stored_setting_value(setting, v);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "Volume limit must be a number.");
  }
}

// Each change writes the whole object back, so two overlapping ones could undo each other. Had the
// second read before the first wrote, its post would have put volumeLimit back to 3.
TEST(HelixSetSetting, ChangesStartedTogetherBothReachTheUnit) {
  FakeUnit unit;
  // A slow read, so a second change would read before the first one writes.
  kit::GenericSettings settings(unit, *json::parse(SETTINGS), 100ms);
  unit.route("/getTracks", kit::Reply::json(*json::parse(R"(["A"])")));
  Connected c(unit.addr());
  // Drops what connecting sent, so the wait below ends on the read of a change and not on an older
  // request.
  unit.clear_log();
  auto first = c.start("helix_set_setting", R"({"key":"volumeLimit","value":1})");
  auto second = c.start("helix_set_setting", R"({"key":"pad","value":7})");
  // Other requests still get through between a change's read and its write.
  ASSERT_TRUE(kit::eventually([&] { return !commands_sent(unit).empty(); }));
  auto other = c.start("helix_tracks", "{}");
  EXPECT_EQ(first.get().kind, Reply::Kind::Json);
  EXPECT_EQ(second.get().kind, Reply::Kind::Json);
  EXPECT_EQ(other.get().kind, Reply::Kind::Json);
  const auto now = settings.object();
  EXPECT_EQ(now["volumeLimit"]["value"], 1);
  EXPECT_EQ(now["pad"]["value"], 7);
  EXPECT_EQ(settings.posted().size(), 2u);
  // The order is the point here: the second read comes after the first write, while the track
  // request is not held up by the change in progress.
  EXPECT_EQ(commands_sent(unit),
            (std::vector<std::string>{"/getGenericSettings", "/getTracks", "/setGenericSettings",
                                      "/getGenericSettings", "/setGenericSettings"}));
}

// Each element gives one title, so positions still match the track numbers. A string is used as it
// is, an object gives its "title" or "Track", the number 7 becomes "7", and the empty object in
// second place becomes "Track 2", counted from one.
TEST(HelixTracks, OneTitlePerElementAndTheShapeIsChecked) {
  FakeUnit unit;
  Connected c(unit.addr());
  unit.route("/getTracks", kit::Reply::json(*json::parse(R"(["A",{},{"title":"C"},7,{"Track":"D"}])")));
  const Reply r = c.call("helix_tracks");
  ASSERT_EQ(r.kind, Reply::Kind::Json);
  EXPECT_EQ(json::dump(r.value), R"(["A","Track 2","C","7","D"])");

  const char* const bad = R"({"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})";
  // An object around the array and a text that is no JSON are refused alike.
  for (const auto& reply : {kit::Reply::json(*json::parse(R"({"tracks":["A"]})")), kit::Reply::text("A,B")}) {
    unit.route("/getTracks", reply);
    EXPECT_EQ(rejection(c.call("helix_tracks")), bad);
  }
}

// The path is trimmed of trailing slashes, checked, and then encoded with its slashes kept:
// "/sdcard/Music & Talk//" is asked for as /sdcard/Music%20%26%20Talk. In the answer type 2 is a
// folder and type 1 a file, a bare string counts as a file, and an entry without a name is
// dropped.
TEST(HelixFiles, ChecksAndEncodesThePath) {
  FakeUnit unit;
  Connected c(unit.addr());
  unit.route("/getFiles?path=/sdcard/Music%20%26%20Talk",
             kit::Reply::json(*json::parse(R"([{"name":"Live","type":2},{"name":"a.mp3","type":1},{"type":2},"b.flac"])")));
  const Reply r = c.call("helix_files", R"({"path":"/sdcard/Music & Talk//"})");
  ASSERT_EQ(r.kind, Reply::Kind::Json) << json::dump(r.value);
  EXPECT_EQ(json::dump(r.value),
            R"([{"name":"Live","kind":"folder"},{"name":"a.mp3","kind":"file"},{"name":"b.flac","kind":"file"}])");
  EXPECT_EQ(commands_sent(unit), std::vector<std::string>{"/getFiles?path=/sdcard/Music%20%26%20Talk"});

  unit.clear_log();
  // Refused for a ".." step, for the wrong case, and for lying outside /sdcard.
  for (const char* path : {"/sdcard/../x", "/SDCARD/x", "/"}) {
    // The message shows the path after trimming, so "/" is quoted as an empty string.
    const std::string shown = std::string(path) == "/" ? "" : path;
    const std::string args = std::string(R"({"path":")") + path + "\"}";
    EXPECT_EQ(rejection(c.call("helix_files", args.c_str())),
              invalid("\"" + shown + "\" is not a path on the SD card."));
  }
  unit.route("/getFiles?path=/sdcard", kit::Reply::json(*json::parse(R"({"files":[]})")));
  EXPECT_EQ(rejection(c.call("helix_files", R"({"path":"/sdcard"})")),
            R"({"code":"badReply","message":"The Viroziv sent a reply Dorvane couldn't read."})");
  // The card's root itself is allowed. As the log was cleared before the loop, this also shows
  // that the three refused paths sent nothing.
  EXPECT_EQ(commands_sent(unit), std::vector<std::string>{"/getFiles?path=/sdcard"});
}

TEST(HelixPlay, TrackAndFilePlayThenWake) {
  FakeUnit unit;
  // The answer to a play command is plain text and is not read, so success is a null reply.
  unit.fallback([](const kit::Request&) { return kit::Reply::text("OK"); });
  Connected c(unit.addr());
  // The index goes up to 4294967295, the largest u32. In the file name "#" must be sent as %23, or
  // the rest would count as a fragment and not reach the unit.
  const struct {
    const char* name;
    const char* args;
    const char* target;
  } cases[] = {
      {"helix_play_track", R"({"index":3})", "/playTrack?track=3"},
      {"helix_play_track", R"({"index":4294967295})", "/playTrack?track=4294967295"},
      {"helix_play_file", R"({"path":"/sdcard/My Song #1.mp3"})", "/playFile?path=/sdcard/My%20Song%20%231.mp3"},
  };
  for (const auto& k : cases) {
    unit.clear_log();
    Reply r;
    // polls_after runs the command and counts the status polls that follow, here the single one
    // from the wake-up.
    EXPECT_EQ(polls_after(c, unit, k.name, k.args, &r), 1u) << k.args;
    EXPECT_EQ(r.kind, Reply::Kind::Json);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(commands_sent(unit), std::vector<std::string>{k.target});
  }

  // Refused or failed once the unit was given: still one wake-up.
  unit.clear_log();
  Reply r;
  // "/sdcardx/a" begins with the same letters but is another folder, so the check has to look at
  // the whole first segment.
  EXPECT_EQ(polls_after(c, unit, "helix_play_file", R"({"path":"/sdcardx/a"})", &r), 1u);
  EXPECT_EQ(rejection(r), invalid("\"/sdcardx/a\" is not a path on the SD card."));
  EXPECT_TRUE(commands_sent(unit).empty());
  unit.route("/playTrack?track=1", kit::Reply::status_only(500));
  EXPECT_EQ(polls_after(c, unit, "helix_play_track", R"({"index":1})", &r), 1u);
  EXPECT_EQ(rejection(r), R"({"code":"http","message":"The Viroziv answered with an error (HTTP 500)."})");

  // The bridge's refusals and the commands that only read do not wake.
  EXPECT_EQ(polls_after(c, unit, "helix_play_track", R"({"index":-1})", &r), 0u);
  EXPECT_EQ(r.kind, Reply::Kind::TextRejection);
  EXPECT_EQ(r.text,
            "invalid args `index` for command `helix_play_track`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(polls_after(c, unit, "helix_play_file", "{}", &r), 0u);
  EXPECT_EQ(r.text,
            "invalid args `path` for command `helix_play_file`: command helix_play_file missing required key path");
  for (const char* name : {"helix_tracks", "helix_files", "helix_settings"})
    EXPECT_EQ(polls_after(c, unit, name, R"({"path":"/sdcard"})"), 0u) << name;
}

TEST(HelixArt, FetchesTheCoverPathByteForByte) {
  FakeUnit unit;
  Connected c(unit.addr());
  // The length is given because the data holds zero bytes. Without it the string would end at the
  // first one, after 8 of the 12 bytes. The 0xFF and 0xFE are not valid UTF-8, so treating the
  // picture as text would show.
  const std::string picture("\x89PNG\r\n\x1A\n\0\xFF\xFE\0", 12);
  kit::Reply png = kit::Reply::text(picture);
  png.headers = {{"Content-Type", "text/html"}};  // not looked at
  unit.route("/art/My%20Album.jpg?s=1", png);
  unit.route("/a", kit::Reply::text("resource a"));
  unit.route("/", kit::Reply::text("root"));

  // The space is encoded, the query is kept, and "#top" is cut off before sending. A path needs no
  // file extension, and "/" alone will do.
  const struct {
    const char* path;
    std::string bytes;
  } cases[] = {
      {"/art/My Album.jpg?s=1#top", picture},
      {"/a", "resource a"},
      {"/", "root"},
  };
  for (const auto& k : cases) {
    const std::string args = std::string(R"({"path":")") + k.path + "\"}";
    const Reply r = c.call("helix_art", args.c_str());
    ASSERT_EQ(r.kind, Reply::Kind::Bytes) << k.path << json::dump(r.value);
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), k.bytes) << k.path;
  }
  EXPECT_EQ(commands_sent(unit), (std::vector<std::string>{"/art/My%20Album.jpg?s=1", "/a", "/"}));

  unit.clear_log();
  // A path must start with exactly one slash, as "//x" would name a host in a URL. The escapes are
  // JSON's, so the command receives a real backslash, carriage return and line feed. None of these
  // paths leads to a request.
  for (const char* args : {R"({"path":"//x"})", R"({"path":"x"})", R"({"path":""})", R"({"path":"/a\\b"})",
                           R"({"path":"/a\rb"})", R"({"path":"/a\nb"})"})
    EXPECT_EQ(rejection(c.call("helix_art", args)), invalid("That is not a cover art path.")) << args;
  EXPECT_TRUE(commands_sent(unit).empty());

  // No route was set for this picture, so the fake unit answers 404.
  EXPECT_EQ(rejection(c.call("helix_art", R"({"path":"/missing.jpg"})")),
            R"({"code":"http","message":"The Viroziv answered with an error (HTTP 404)."})");

  // Pictures may be larger than other replies.
  unit.route("/big.jpg", kit::Reply::text(std::string(5 * 1024 * 1024, 'x')));
  const Reply big = c.call("helix_art", R"({"path":"/big.jpg"})");
  ASSERT_EQ(big.kind, Reply::Kind::Bytes);
  EXPECT_EQ(big.bytes.size(), 5u * 1024 * 1024);
}

// Shows that art requests use their own time-out. Three attempts of 200 ms with 1 ms waits between
// them take well under a second, while a single attempt on the 30 s command time-out would already
// miss the 10 s limit.
TEST(HelixArt, WaitsThePictureTimeOut) {
  FakeUnit unit;
  auto settings = quick_client();
  settings.command_timeout = 30s;
  settings.picture_timeout = 200ms;
  // Two waits allow two retries, which makes the three requests counted at the end.
  settings.retry_waits = {1ms, 1ms};
  Connected c(unit.addr(), settings);
  unit.route("/slow.jpg", kit::Reply::silence());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rejection(c.call("helix_art", R"({"path":"/slow.jpg"})")),
            R"({"code":"timeout","message":"The Viroziv took too long to answer."})");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(commands_sent(unit).size(), 3u);  // retried on no answer
}

TEST(HelixSettingsFamily, BSeriesUnitsGetOnlyPictures) {
  FakeUnit unit;
  unit.be_b_series("b2cgi.fcgi");
  unit.route("/cover/now.jpg", kit::Reply::text("jpeg"));
  Connected c(unit.addr());
  // Stops here if the unit was not recognised as B-series, since the refusals below depend on
  // that.
  ASSERT_EQ(c.client->protocol(unit.addr()), "b2cgi.fcgi");

  // The two play commands wake the session even when refused, because they already had the unit by
  // then. The other four wake nothing.
  const struct {
    const char* name;
    std::size_t polls;
  } cases[] = {
      {"helix_settings", 0}, {"helix_set_setting", 0}, {"helix_tracks", 0},
      {"helix_files", 0},    {"helix_play_track", 1},  {"helix_play_file", 1},
  };
  for (const auto& k : cases) {
    unit.clear_log();
    Reply r;
    // One set of arguments serves all six commands, so no refusal can come from a missing one.
    EXPECT_EQ(polls_after(c, unit, k.name, R"({"key":"a","value":1,"index":1,"path":"/sdcard"})", &r), k.polls)
        << k.name;
    EXPECT_EQ(rejection(r), invalid("Dorvane can't do that on this Viroziv yet.")) << k.name;
    EXPECT_TRUE(commands_sent(unit).empty()) << k.name;
  }
  // Cover art is fetched by its plain path and not through the unit's protocol, so it works for
  // this family too.
  const Reply art = c.call("helix_art", R"({"path":"/cover/now.jpg"})");
  ASSERT_EQ(art.kind, Reply::Kind::Bytes);
  EXPECT_EQ(std::string(art.bytes.begin(), art.bytes.end()), "jpeg");
}

// The arguments are complete for each command, which leaves the missing connection as the only
// reason to refuse.
TEST(HelixSettingsFamily, NotConnected) {
  Connected c(std::nullopt);
  for (const char* name : {"helix_settings", "helix_set_setting", "helix_tracks", "helix_play_track",
                           "helix_files", "helix_play_file", "helix_art"}) {
    const Reply r = c.call(name, R"({"key":"a","value":1,"index":1,"path":"/sdcard"})");
    EXPECT_EQ(rejection(r), R"({"code":"notConnected","message":"Not connected to a Viroziv."})") << name;
  }
}

}  // namespace
