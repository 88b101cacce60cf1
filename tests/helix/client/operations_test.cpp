// ctest-label: unit
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "logging/log.hpp"

namespace {

using helix::client::ClientSettings;
using helix::client::HelixClient;
using helix::client::HelixError;
using helix::client::Key;
using helix::client::Protocol;
using helix::client::Retry;
using helix::client::StatusResult;
using helix::model::DeviceAddr;
using helix::model::Family;
using kit::FakeUnit;
using kit::Reply;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Drives the client's coroutines to completion and compares what comes back, and in some tests
// what is logged, with the request targets a FakeUnit recorded. The client keeps the learned
// family and the chosen output per address, so learn() or b_series() and then choose_output() must
// run before the call whose target depends on them. A unit about which nothing was learned is
// handled as a Helix. The unit's request log grows until clear_log(), which is why counts and
// target lists depend on where a test clears it.
constexpr const char* TARGET = "dorvane_lib::helix::client";

// Short waits keep the failure paths quick. Two entries in retry_waits allow two retries, so three
// attempts in all, and the 300 ms command time-out is the figure the silent-unit test measures
// against.
ClientSettings quick() {
  ClientSettings s;
  s.transport.connect_timeout = 100ms;
  s.retry_waits = {20ms, 40ms};
  s.command_timeout = 300ms;
  return s;
}

// Keeps warnings of the client's own log target only, so the debug lines that announce retries
// don't count when a test demands exactly one warning or none.
std::vector<logging::Line> warnings(const logging::Capture& capture) {
  std::vector<logging::Line> out;
  for (const auto& line : capture.lines(TARGET))
    if (line.level == logging::Level::Warn) out.push_back(line);
  return out;
}

// A target whose time stamp lies within [before, after], as the stripped text.
::testing::AssertionResult stamped_between(const std::string& target, std::uint64_t before,
                                           std::uint64_t after) {
  // The stamp is optional, so it must be tested before the comparisons below read it.
  const auto stamp = kit::time_stamp(target);
  if (!stamp) return ::testing::AssertionFailure() << target << " has no time stamp";
  if (*stamp < before || *stamp > after)
    return ::testing::AssertionFailure() << target << " is stamped outside " << before << ".." << after;
  // Rebuilding the ending from the parsed number demands that the stamp comes last: a target
  // ending in "&time=5&x=1" would fail here even if 5 lay in the range.
  if (!target.ends_with("&time=" + std::to_string(*stamp)))
    return ::testing::AssertionFailure() << target << " does not end with its stamp";
  return ::testing::AssertionSuccess();
}

class OperationsTest : public ::testing::Test {
 protected:
  // Waits for the task's result, so consecutive calls in a test reach the unit one after the
  // other. Tests that need two operations in flight use io.start() instead. An awaitable can't be
  // copied, hence the move.
  template <typename T>
  T run(boost::asio::awaitable<T> task) {
    return io.run(std::move(task));
  }

  // A B-series unit under `cgi`, identified as such by the client.
  void b_series(const std::string& cgi = "b2cgi.fcgi") {
    // Both sides need the same CGI name: the unit answers under it and the client builds its
    // targets from it.
    unit.be_b_series(cgi);
    client.learn(unit.addr(), Protocol::BSeries(cgi));
  }

  // Declared before the client, which is built on its executor; members are destroyed in reverse,
  // so the client goes first.
  kit::IoThread io{4};
  FakeUnit unit;
  HelixClient client{io.executor(), quick()};
};

// The same key takes two forms: "/Event?key=play" for a Helix, and for a B-series unit the CGI
// name, the key, the room number and a time stamp.
TEST_F(OperationsTest, PressSendsTheKeyInTheLearnedFamily) {
  // Answers whatever target arrives, so a wrongly built one shows up in the comparison of targets
  // and not as a failed press.
  unit.fallback([](const kit::Request&) { return Reply::text("OK"); });
  // Not identified: spoken to like a Helix.
  ASSERT_TRUE(run(client.press(unit.addr(), Key::Play)));
  client.learn(unit.addr(), Protocol::Helix);
  for (const Key key : {Key::Next, Key::Back, Key::Eject}) ASSERT_TRUE(run(client.press(unit.addr(), key)));
  EXPECT_EQ(unit.targets(), (std::vector<std::string>{"/Event?key=play", "/Event?key=next", "/Event?key=back",
                                                      "/Event?key=eject"}));
  for (const auto& r : unit.requests()) EXPECT_EQ(r.method, "GET");

  struct Case {
    std::string cgi;
    // Without a value no output is chosen at all, while 0 chooses the speakers by name. Both must
    // end in "sonos=0".
    std::optional<std::uint32_t> room;
    Key key;
    std::string target;  // without the stamp
  };
  const Case cases[] = {
      {"b2cgi.fcgi", 2, Key::Eject, "/b2cgi.fcgi?eject&sonos=2"},
      {"b2gci.fcgi", std::nullopt, Key::Play, "/b2gci.fcgi?play&sonos=0"},
      {"b2cgi.fcgi", 0, Key::Back, "/b2cgi.fcgi?back&sonos=0"},
  };
  for (const auto& c : cases) {
    // A new unit and client for each case, so the log holds one request and no output carries over
    // from the case before.
    FakeUnit b;
    b.be_b_series(c.cgi);
    HelixClient fresh(io.executor(), quick());
    fresh.learn(b.addr(), Protocol::BSeries(c.cgi));
    if (c.room) {
      // The output is chosen by name, so the number has to be turned into the name the list gives
      // it: 2 is "Den", and the speakers' name stands for 0.
      const char* name = *c.room == 2 ? "Den" : "Viroziv speakers";
      ASSERT_TRUE(fresh.choose_output(b.addr(), {{"Kitchen", 1}, {"Den", 2}}, name));
    }
    const std::uint64_t before = helix::client::now_ms();
    ASSERT_TRUE(run(fresh.press(b.addr(), c.key))) << c.target;
    const std::uint64_t after = helix::client::now_ms();
    const auto targets = b.targets();
    // Must stop the test on failure, because targets[0] is read next.
    ASSERT_EQ(targets.size(), 1u) << c.target;
    EXPECT_TRUE(targets[0].starts_with(c.target + "&time=")) << targets[0];
    EXPECT_TRUE(stamped_between(targets[0], before, after));
  }
}

// A press that may have reached the unit must not be repeated: a second "next" would skip another
// track. A refused connection rules that out, so only then is it tried again.
TEST_F(OperationsTest, PressIsRetriedOnlyWhenNoConnectionWasMade) {
  kit::RefusingPort refusing;
  {
    // The capture covers the refused press only. Its list is compared whole, so a third retry or
    // any other line from the client fails the test.
    logging::Capture capture;
    const auto r = run(client.press(refusing.addr(), Key::Play));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), HelixError::unreachable(true));
    // Two retries, each announced.
    EXPECT_EQ(capture.lines(TARGET),
              (std::vector<logging::Line>(
                  2, {logging::Level::Debug, TARGET, "Event?key=play: The Viroziv did not answer. Trying again."})));
  }

  // The unit takes the request but never replies, so the press may have had its effect and has to
  // end in a time-out after one request.
  unit.route("/Event?key=next", Reply::silence());
  const auto start = Clock::now();
  const auto r = run(client.press(unit.addr(), Key::Next));
  const auto took = Clock::now() - start;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), HelixError::timeout(false));
  EXPECT_EQ(unit.request_count(), 1u);
  EXPECT_GE(took, 300ms);  // the command time-out
  // Three attempts of 300 ms each would need at least 900 ms, so staying below that rules out a
  // full set of retries.
  EXPECT_LT(took, 900ms);
}

// The id goes into the command as plain digits, and the output is looked up at each call: the
// first play goes to 0, the second to room 3 because choose_output() ran in between.
TEST_F(OperationsTest, PlayIdSendsPlayableIdsToTheChosenOutput) {
  b_series();
  const std::uint64_t before = helix::client::now_ms();
  ASSERT_TRUE(run(client.play_id(unit.addr(), 12'000'003)));
  ASSERT_TRUE(client.choose_output(unit.addr(), {{"Den", 3}}, "Den"));
  ASSERT_TRUE(run(client.play_id(unit.addr(), 1'000'004)));
  const std::uint64_t after = helix::client::now_ms();
  const auto targets = unit.targets();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(kit::without_time_stamp(targets[0]), "/b2cgi.fcgi?playID&12000003&sonos=0");
  EXPECT_EQ(kit::without_time_stamp(targets[1]), "/b2cgi.fcgi?playID&1000004&sonos=3");
  for (const auto& t : targets) EXPECT_TRUE(stamped_between(t, before, after));
  // Emptied so that the count of 0 at the end speaks for the refusals alone.
  unit.clear_log();

  // Refusals come before any request; the kind is looked at before the family.
  HelixClient helix(io.executor(), quick());
  // What was learned belongs to one client, so three clients can hold different views of the same
  // unit.
  helix.learn(unit.addr(), Protocol::Helix);
  HelixClient unidentified(io.executor(), quick());
  struct Refusal {
    HelixClient* client;
    std::uint64_t id;
    std::string message;
  };
  // On the Helix client 7000000 is refused for its kind although the family would refuse it too,
  // while 12000003 passes that check and fails on the family. The unidentified client gives the
  // same family message as a learned Helix.
  const Refusal refusals[] = {
      {&client, 7'000'000, "7000000 isn't something that can be played."},
      {&client, 0, "0 isn't something that can be played."},
      {&client, 5'000'001, "5000001 isn't something that can be played."},
      {&helix, 7'000'000, "7000000 isn't something that can be played."},
      {&helix, 12'000'003, "The Helix doesn't do that."},
      {&unidentified, 2'000'001, "The Helix doesn't do that."},
  };
  for (const auto& r : refusals) {
    const auto result = run(r.client->play_id(unit.addr(), r.id));
    ASSERT_FALSE(result) << r.id;
    EXPECT_EQ(result.error(), HelixError::invalid(r.message)) << r.id;
  }
  EXPECT_EQ(unit.request_count(), 0u);
}

// helix_only() and b_series_only() decide before anything is sent. On success the latter hands
// back the CGI name that a B-series request is built on.
TEST_F(OperationsTest, FamilyGuardsAndBSeriesRequests) {
  const DeviceAddr a = unit.addr();
  // Not identified yet.
  EXPECT_TRUE(client.helix_only(a));
  EXPECT_EQ(client.b_series_only(a), std::unexpected(HelixError::invalid("The Helix doesn't do that.")));
  client.learn(a, Protocol::Helix);
  EXPECT_TRUE(client.helix_only(a));
  EXPECT_EQ(client.b_series_only(a), std::unexpected(HelixError::invalid("The Helix doesn't do that.")));
  const auto refused = run(client.request_b_series(a, "getPresets", Retry::Never));
  EXPECT_EQ(refused, std::unexpected(HelixError::invalid("The Helix doesn't do that.")));
  EXPECT_EQ(unit.request_count(), 0u);

  // Learning again replaces the family, so the two guards now swap their answers for the same
  // address.
  b_series("b2gci.fcgi");
  EXPECT_EQ(client.helix_only(a),
            std::unexpected(HelixError::invalid("Dorvane can't do that on this Viroziv yet.")));
  EXPECT_EQ(client.b_series_only(a), "b2gci.fcgi");
  unit.route("/b2gci.fcgi?getPresets", Reply::text("[1,2]"));
  EXPECT_EQ(run(client.request_b_series(a, "getPresets", Retry::Never)), "[1,2]");
  unit.route("/b2gci.fcgi?scanDisk", Reply::status_only(503));
  // An error status is still an answer, so OnNoAnswer doesn't repeat it: one getPresets and one
  // scanDisk make the two requests counted below.
  EXPECT_EQ(run(client.request_b_series(a, "scanDisk", Retry::OnNoAnswer)),
            std::unexpected(HelixError::http(503)));
  EXPECT_EQ(unit.request_count(), 2u);
}

TEST_F(OperationsTest, StatusReadsTheLearnedFamily) {
  // Not identified: the Helix status, retried when nothing answered.
  unit.route_sequence("/getStatus", {Reply::close_without_reply(), Reply::json(FakeUnit::default_status())});
  // The first reply is a hang-up and the second a Helix status, so success takes exactly two
  // requests.
  const StatusResult helix = run(client.status(unit.addr()));
  ASSERT_TRUE(helix);
  EXPECT_EQ(helix->family, Family::helix);
  EXPECT_EQ(unit.request_count(), 2u);

  // These are fields of a B-series status. An unidentified unit that sends them is reported as no
  // Helix; the client doesn't switch family by itself.
  unit.route("/getStatus", Reply::json(json::Value::parse(R"({"source":"library","volume":1,"random":true})")));
  EXPECT_EQ(run(client.status(unit.addr())), std::unexpected(HelixError::not_a_helix(unit.addr())));

  b_series();
  client.set_trail_crumbs(unit.addr(), {"Top", "Jazz"});
  unit.set_sonos(json::Value::parse(R"(["Kitchen"])"));
  // Raises the volume with every poll, 10 and then 20, so a second status served from memory would
  // show up as 10 again.
  std::atomic<int> polls{0};
  unit.b_series_status_provider([&] {
    json::Value s = FakeUnit::default_b_series_status();
    s["volume"] = 10 * ++polls;
    s["sonos"] = json::Value::parse(R"(["Kitchen"])");
    return s;
  });
  // Drops the earlier /getStatus requests, which would fail the loop over the targets below.
  unit.clear_log();
  const StatusResult first = run(client.status(unit.addr()));
  const StatusResult second = run(client.status(unit.addr()));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(first->family, Family::bSeries);
  EXPECT_EQ(first->breadcrumbs, "Top>Jazz");
  EXPECT_EQ(first->zones, (std::vector<std::string>{"Viroziv speakers", "Kitchen"}));
  EXPECT_EQ(first->zone, "Viroziv speakers");
  EXPECT_EQ(first->volume, 10);
  EXPECT_EQ(second->volume, 20);
  for (const auto& t : unit.targets()) EXPECT_EQ(kit::without_time_stamp(t), "/b2cgi.fcgi?status");

  // A B-series reply that is no status of the family.
  struct Case {
    const char* name;
    Reply reply;
    HelixError error;
  };
  // A readable reply of the wrong family counts the same as one that isn't JSON, whereas an HTTP
  // error keeps its own code.
  const Case cases[] = {
      {"not JSON", Reply::text("<html>"), HelixError::not_a_helix(unit.addr())},
      {"a Helix status", Reply::json(FakeUnit::default_status()), HelixError::not_a_helix(unit.addr())},
      {"HTTP error", Reply::status_only(500), HelixError::http(500)},
  };
  for (const auto& c : cases) {
    unit.route("/b2cgi.fcgi?status", c.reply);
    EXPECT_EQ(run(client.status(unit.addr())), std::unexpected(c.error)) << c.name;
  }
}

// With a room chosen, one status takes two requests: the unit's own, then the room's, whose fields
// replace the unit's. The room's raw reply is kept under "sonosRoom".
TEST_F(OperationsTest, TheChosenRoomsStatusIsLaidOverTheUnits) {
  b_series();
  unit.set_sonos(json::Value::parse(R"(["Kitchen","Den"])"));
  unit.set_sonos_room_status(1, json::Value::parse(
                                    R"({"playing":true,"title":"Room song","artist":"Room artist","volume":40})"));
  ASSERT_TRUE(client.choose_output(unit.addr(), {{"Kitchen", 1}, {"Den", 2}}, "Den"));

  logging::Capture capture;
  const std::uint64_t before = helix::client::now_ms();
  const StatusResult r = run(client.b_series_status(unit.addr(), "b2cgi.fcgi", 2s, Retry::Never));
  const std::uint64_t after = helix::client::now_ms();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->zone, "Den");
  EXPECT_EQ(r->track, "Room song");
  EXPECT_EQ(r->artist, "Room artist");
  // The room's reply names no album, so none is shown.
  EXPECT_EQ(r->album, std::nullopt);
  EXPECT_EQ(r->volume, 40);
  EXPECT_EQ(r->raw["sonosRoom"]["title"], "Room song");
  const auto targets = unit.targets();
  ASSERT_EQ(targets.size(), 2u);
  // The unit counts its rooms from 0 here.
  EXPECT_EQ(kit::without_time_stamp(targets[1]), "/b2cgi.fcgi?sonosStatus&sonos=1");
  for (const auto& t : targets) EXPECT_TRUE(stamped_between(t, before, after));
  EXPECT_TRUE(warnings(capture).empty());

  // The room left the list: back to the speakers, and no room request.
  unit.clear_log();
  // "Den" was stored as position 2 and the list now ends at 1. The stored output itself drops to
  // 0, so later commands go to the speakers as well.
  unit.set_sonos(json::Value::parse(R"(["Kitchen"])"));
  const StatusResult gone = run(client.b_series_status(unit.addr(), "b2cgi.fcgi", 2s, Retry::Never));
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->zone, "Viroziv speakers");
  EXPECT_EQ(gone->track, "Says");
  EXPECT_EQ(client.output(unit.addr()), 0u);
  EXPECT_EQ(unit.request_count(), 1u);
}

// The room's status is an extra: when it fails, the call still succeeds with the unit's track, and
// the chosen room stays chosen.
TEST_F(OperationsTest, ARoomStatusThatDoesNotComeLeavesTheUnitsStatusAndOneWarning) {
  b_series();
  unit.set_sonos(json::Value::parse(R"(["Kitchen","Den"])"));
  ASSERT_TRUE(client.choose_output(unit.addr(), {{"Kitchen", 1}, {"Den", 2}}, "Den"));
  struct Case {
    const char* name;
    Reply reply;
    std::string message;
  };
  const Case cases[] = {
      {"silent", Reply::silence(), "The Sonos room's status didn't come: The Viroziv took too long to answer."},
      {"404", Reply::status_only(404), "The Sonos room's status didn't come: The Viroziv answered with an error (HTTP 404)."},
      {"not JSON", Reply::text("busy"), "The Sonos room's status didn't come: The Viroziv sent a reply Dorvane couldn't read."},
      {"hang-up", Reply::close_without_reply(), "The Sonos room's status didn't come: The Viroziv did not answer."},
  };
  for (const auto& c : cases) {
    // Index 1 is "Den", the second room, since the unit's room numbers start at 0 while the
    // client's start at 1.
    unit.set_sonos_room_status(1, c.reply);
    unit.clear_log();
    // Made anew for each case, so it holds no warning from the case before.
    logging::Capture capture;
    // Retried on no answer for the unit's status, never for the room's.
    const StatusResult r = run(client.b_series_status(unit.addr(), "b2cgi.fcgi", 200ms, Retry::OnNoAnswer));
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->zone, "Den") << c.name;
    EXPECT_EQ(r->track, "Says") << c.name;
    EXPECT_FALSE(r->raw.contains("sonosRoom")) << c.name;
    EXPECT_EQ(warnings(capture), (std::vector<logging::Line>{{logging::Level::Warn, TARGET, c.message}})) << c.name;
    // One request for the unit and one for the room. A retried room request would make it three in
    // the hang-up case.
    EXPECT_EQ(unit.request_count(), 2u) << c.name;
  }
}

// Queues another request while the unit's status is in flight and expects it to be served before
// the room's. A gate held across both status requests would put it last.
TEST_F(OperationsTest, TheGateIsFreeBetweenTheUnitsAndTheRoomsStatus) {
  b_series();
  unit.set_sonos(json::Value::parse(R"(["Kitchen"])"));
  unit.set_sonos_room_status(0, json::Value::parse(R"({"playing":false})"));
  ASSERT_TRUE(client.choose_output(unit.addr(), {{"Kitchen", 1}}, "Kitchen"));
  Reply slow = Reply::json(unit.b_series_status());
  // Holds the first request open long enough for the second one to start and queue behind it.
  slow.delay = 300ms;
  unit.route("/b2cgi.fcgi?status", slow);
  unit.route("/b2cgi.fcgi?other", Reply::text("OK"));

  auto status = io.start(client.b_series_status(unit.addr(), "b2cgi.fcgi", 2s, Retry::Never));
  // The status request must have arrived before the other one starts, or the other could take the
  // gate first.
  ASSERT_TRUE(kit::eventually([&] { return unit.request_count() == 1; }));
  const DeviceAddr addr = unit.addr();  // request() reads it until it is done
  auto other = io.start(client.request(addr, "b2cgi.fcgi?other", std::nullopt, 2s,
                                       helix::client::REPLY_CAP, Retry::Never));
  // Proves that the second request is queued while the first still holds the gate; without this
  // the order checked below could come about by chance.
  ASSERT_TRUE(kit::eventually([&] { return client.request_gate().waiting() == 1; }));
  ASSERT_TRUE(status.get());
  EXPECT_EQ(other.get(), "OK");
  std::vector<std::string> seen;
  // Stamps differ from run to run, so they are removed before the order is compared.
  for (const auto& t : unit.targets()) seen.push_back(kit::without_time_stamp(t));
  EXPECT_EQ(seen, (std::vector<std::string>{"/b2cgi.fcgi?status", "/b2cgi.fcgi?other",
                                            "/b2cgi.fcgi?sonosStatus&sonos=0"}));
}

}  // namespace
