// ctest-label: unit
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

using helix::client::ClientSettings;
using helix::client::HelixClient;
using helix::client::HelixError;
using helix::client::Protocol;
using helix::client::StatusResult;
using helix::model::DeviceAddr;
using helix::model::Family;
using kit::FakeUnit;
using kit::Reply;
using namespace std::chrono_literals;

// Checks how identify() finds out what answers at an address and what the client remembers of it.
// It asks for getStatus first; if the answer to that isn't a Helix status, it asks for the status
// under two CGI names in turn and stops at the first that fits. A success is stored in the
// client's table by address, where protocol() reads it back. The CGI requests carry a time stamp
// that differs on each run, so lists of targets are compared with the stamps taken out.
std::vector<std::string> unstamped(const std::vector<std::string>& targets) {
  std::vector<std::string> out;
  for (const auto& t : targets) out.push_back(kit::without_time_stamp(t));
  return out;
}

class IdentifyTest : public ::testing::Test {
 protected:
  StatusResult identify(const DeviceAddr& addr, helix::client::Duration timeout = 2s) {
    return io.run(client.identify(addr, timeout));
  }

  kit::IoThread io{4};
  // Declared after io because it is built on io's executor; it is then also destroyed first, while
  // the threads still exist.
  HelixClient client{io.executor()};
};

// Every row uses a new unit but the same client. The expected targets show where the probe
// stopped: a Helix costs one request, a B-series unit two or three, and a failure always all
// three.
TEST_F(IdentifyTest, ProbesHelixThenEachCgiNameAndLearnsWhatAnswered) {
  const std::vector<std::string> all_three = {"/getStatus", "/b2gci.fcgi?status", "/b2cgi.fcgi?status"};
  struct Case {
    const char* name;
    std::function<void(FakeUnit&)> setup;
    std::vector<std::string> targets;  // without their time stamps
    std::optional<std::string> cgi;    // learned B-series name; none for a Helix or a failure
    bool found;
  };
  const Case cases[] = {
      {"a Helix", [](FakeUnit&) {}, {"/getStatus"}, std::nullopt, true},
      {"B-series under b2gci", [](FakeUnit& u) { u.be_b_series("b2gci.fcgi"); },
       {"/getStatus", "/b2gci.fcgi?status"}, "b2gci.fcgi", true},
      {"B-series under b2cgi", [](FakeUnit& u) { u.be_b_series("b2cgi.fcgi"); }, all_three, "b2cgi.fcgi", true},
      {"b2gci answers other JSON",
       [](FakeUnit& u) {
         // The real name is the second one, while the first answers with JSON that isn't a
         // B-series status. Valid JSON alone must not end the search.
         u.be_b_series("b2cgi.fcgi");
         u.route("/b2gci.fcgi?status", Reply::json(json::Value::parse(R"({"source":"x","volume":3})")));
       },
       all_three, "b2cgi.fcgi", true},
      {"b2gci answers 200 with text",
       [](FakeUnit& u) {
         u.be_b_series("b2cgi.fcgi");
         u.route("/b2gci.fcgi?status", Reply::text("OK"));
       },
       all_three, "b2cgi.fcgi", true},
      {"a web server", [](FakeUnit& u) { u.be_web_server(); }, all_three, std::nullopt, false},
      {"getStatus not JSON",
       [](FakeUnit& u) {
         u.be_web_server();
         u.route("/getStatus", Reply::text("<html>router</html>"));
       },
       all_three, std::nullopt, false},
      {"getStatus JSON of something else",
       [](FakeUnit& u) {
         u.be_web_server();
         u.route("/getStatus", Reply::json(json::Value::parse(R"({"name":"router"})")));
       },
       all_three, std::nullopt, false},
      {"getStatus 500",
       [](FakeUnit& u) {
         u.be_web_server();
         // An HTTP error is still an answer, so the CGI names are tried. A unit that gives no
         // answer at all ends the probe at once, as the next test shows.
         u.route("/getStatus", Reply::status_only(500));
       },
       all_three, std::nullopt, false},
  };
  for (const auto& c : cases) {
    FakeUnit unit;
    c.setup(unit);
    // The clock is read on both sides of the call, so a stamp made during the probe must lie
    // between the two values.
    const std::uint64_t before = helix::client::now_ms();
    const StatusResult r = identify(unit.addr());
    const std::uint64_t after = helix::client::now_ms();

    EXPECT_EQ(unstamped(unit.targets()), c.targets) << c.name;
    for (const auto& target : unit.targets()) {
      // getStatus goes out without a stamp; only the CGI requests have one.
      if (target == "/getStatus") continue;
      const auto stamp = kit::time_stamp(target);
      ASSERT_TRUE(stamp) << c.name << ": " << target;
      EXPECT_GE(*stamp, before) << c.name;
      EXPECT_LE(*stamp, after) << c.name;
    }
    // One connection per request, none kept afterwards.
    EXPECT_EQ(unit.connections_opened(), c.targets.size()) << c.name;
    // The unit learns of a closed connection slightly after identify() has returned, so the count
    // is polled.
    EXPECT_TRUE(kit::eventually([&] { return unit.connections_open() == 0; })) << c.name;
    EXPECT_EQ(client.protocol(unit.addr()), c.cgi) << c.name;

    if (!c.found) {
      ASSERT_FALSE(r) << c.name;
      // Whatever the single answers were, the caller gets one error that names the address, not
      // the HTTP or parse error of the last request.
      EXPECT_EQ(r.error(), HelixError::not_a_helix(unit.addr())) << c.name;
      continue;
    }
    ASSERT_TRUE(r) << c.name << ": " << r.error().message();
    if (c.cgi) {
      EXPECT_EQ(r->family, Family::bSeries) << c.name;
      // The art path is built on the name that answered, so for the second row it begins with
      // /b2gci.fcgi and for the third with /b2cgi.fcgi.
      EXPECT_EQ(r->artPath, "/" + *c.cgi + "?getAlbumArt&id=1000004") << c.name;
      // Completed with the outputs.
      EXPECT_EQ(r->zones, std::vector<std::string>{"Viroziv speakers"}) << c.name;
      EXPECT_EQ(r->zone, "Viroziv speakers") << c.name;
    } else {
      EXPECT_EQ(r->family, Family::helix) << c.name;
      EXPECT_EQ(r->version, "2.4.1") << c.name;
    }
  }
}

// When getStatus gets no answer, its own error is returned and the CGI names are left alone. A
// refusal, a hang-up and a silence each keep their own kind of error.
TEST_F(IdentifyTest, NothingAnsweringEndsAfterTheFirstRequest) {
  kit::RefusingPort refusing;
  // The limit of 140 ms below is just under the client's first retry wait of 150 ms, so even one
  // retry would be noticed.
  const auto start = std::chrono::steady_clock::now();
  const StatusResult refused = identify(refusing.addr());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), HelixError::unreachable(true));
  // No retry and no wait before one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 140ms);

  FakeUnit hangs_up;
  hangs_up.route("/getStatus", Reply::close_without_reply());
  const StatusResult cut = identify(hangs_up.addr());
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), HelixError::unreachable(false));
  EXPECT_EQ(hangs_up.targets(), std::vector<std::string>{"/getStatus"});

  FakeUnit silent;
  silent.route("/getStatus", Reply::silence());
  const StatusResult slow = identify(silent.addr(), 200ms);
  ASSERT_FALSE(slow);
  EXPECT_EQ(slow.error(), HelixError::timeout(false));
  EXPECT_EQ(silent.targets(), std::vector<std::string>{"/getStatus"});
}

TEST_F(IdentifyTest, ASilentCgiNameIsPassedOverWithinItsOwnTimeOut) {
  FakeUnit unit;
  unit.be_b_series("b2cgi.fcgi");
  unit.route("/b2gci.fcgi?status", Reply::silence());
  const auto start = std::chrono::steady_clock::now();
  // The 300 ms apply to each request and not to the whole probe. If they were shared, the silent
  // first name would use them up and b2cgi.fcgi would never be asked.
  const StatusResult r = identify(unit.addr(), 300ms);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r);
  EXPECT_EQ(client.protocol(unit.addr()), "b2cgi.fcgi");
  EXPECT_GE(took, 300ms);
  // The silent name may cost one time-out. Three attempts at it would take at least 900 ms.
  EXPECT_LT(took, 900ms);
}

TEST_F(IdentifyTest, EachSuccessOverwritesWhatWasLearnedAndResetsKeepIt) {
  FakeUnit unit;
  unit.be_b_series("b2gci.fcgi");
  ASSERT_TRUE(identify(unit.addr()));
  EXPECT_EQ(client.protocol(unit.addr()), "b2gci.fcgi");
  // A reset drops connections only; the learned name has to survive it, or the unit would need to
  // be identified again.
  client.reset_connections();
  EXPECT_EQ(client.protocol(unit.addr()), "b2gci.fcgi");

  // The same address now answers as a Helix.
  unit.set_status(FakeUnit::default_status());
  const StatusResult helix = identify(unit.addr());
  ASSERT_TRUE(helix);
  EXPECT_EQ(helix->family, Family::helix);
  // A Helix has no CGI name, so the b2gci.fcgi learned before must be gone and not merely be
  // joined by a new entry.
  EXPECT_EQ(client.protocol(unit.addr()), std::nullopt);
  EXPECT_TRUE(client.helix_only(unit.addr()));

  // A failed probe leaves the table alone.
  client.learn(unit.addr(), Protocol::BSeries("b2cgi.fcgi"));
  unit.be_web_server();
  EXPECT_FALSE(identify(unit.addr()));
  EXPECT_EQ(client.protocol(unit.addr()), "b2cgi.fcgi");
}

TEST_F(IdentifyTest, AProbeCompletesWhileAGatedRequestStalls) {
  FakeUnit busy;
  Reply slow = Reply::text("slow");
  slow.delay = 600ms;
  busy.route("/slow", slow);
  FakeUnit unit;
  unit.be_b_series("b2gci.fcgi");

  const DeviceAddr busy_addr = busy.addr();  // request() reads it until it is done
  auto gated = io.start(
      client.request(busy_addr, "slow", std::nullopt, 3s, helix::client::REPLY_CAP, helix::client::Retry::Never));
  // The request has reached the unit, so it holds the gate from here until the delayed reply
  // arrives.
  ASSERT_TRUE(kit::eventually([&] { return busy.request_count() == 1; }));
  ASSERT_TRUE(client.request_gate().held());

  const StatusResult probed = identify(unit.addr());
  ASSERT_TRUE(probed);
  EXPECT_EQ(probed->family, Family::bSeries);
  // The gated request is still open after the probe has finished, which proves that the probe
  // didn't wait for the gate.
  EXPECT_EQ(gated.wait_for(0s), std::future_status::timeout);
  EXPECT_TRUE(client.request_gate().held());
  EXPECT_EQ(gated.get(), "slow");
}

TEST(ReadStatus, AnythingButAHelixStatusIsNotAHelix) {
  const DeviceAddr addr{"192.168.1.50", 8080};
  const auto good = helix::client::read_status(json::dump(FakeUnit::default_status()), addr);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->version, "2.4.1");
  // The bytes are nothing at all, HTML, JSON cut short, an array, and an object without the status
  // fields. They share one error, so a caller needn't tell broken JSON from the wrong JSON.
  for (const char* bytes : {"", "<html>", "{\"version\":\"1\"", "[1,2]", "{\"name\":\"router\"}"}) {
    const auto r = helix::client::read_status(bytes, addr);
    ASSERT_FALSE(r) << bytes;
    EXPECT_EQ(r.error(), HelixError::not_a_helix(addr)) << bytes;
    EXPECT_EQ(r.error().message(), "Whatever answered at 192.168.1.50:8080 isn't a Viroziv.");
  }
}

}  // namespace
