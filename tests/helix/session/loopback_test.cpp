// ctest-label: session
// The run loop with the real unit client against fake units on loopback, on
// the real clock with short timings.
#include "helix/session/helix_units.hpp"
#include "helix/session/session.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "kit/connected_session.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/session_fakes.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;
using helix::session::Phase;
using helix::session::Session;
using helix::session::Snapshot;
using kit::FakeUnit;
using kit::Reply;
using namespace std::chrono_literals;

helix::session::Timing quick_timing() {
  helix::session::Timing t = helix::session::Timing::defaults();
  t.poll_focused = 40ms;
  t.poll_unfocused = 40ms;
  t.status_timeout = 300ms;
  t.wake_delay = 5ms;
  t.backoff = {300ms};
  t.recheck = 100ms;
  return t;
}

// A session on its own runtime. The network search is never wanted here: it
// finds nothing and counts its calls.
struct LoopbackSession {
  std::mutex mutex;
  std::vector<Snapshot> published;
  std::shared_ptr<kit::SessionMemoryStore::Record> record =
      std::make_shared<kit::SessionMemoryStore::Record>();
  std::atomic<int> searches{0};
  kit::IoThread io{2};
  std::shared_ptr<helix::client::HelixClient> client;
  std::shared_ptr<Session> session;

  explicit LoopbackSession(helix::model::DeviceAddr remembered) {
    record->saved = remembered;
    client = std::make_shared<helix::client::HelixClient>(io.executor());
    auto parts = kit::client_parts(client, record, [this] { ++searches; });
    parts.timing = quick_timing();
    parts.listener = [this](const Snapshot& s) {
      std::lock_guard lock(mutex);
      published.push_back(s);
    };
    auto started = Session::create(io.executor(), std::move(parts));
    session = started.session;
    asio::co_spawn(session->executor(), std::move(started.run), asio::detached);
  }

  bool until(const std::function<bool(const Snapshot&)>& done,
             std::chrono::milliseconds limit = 30s) {
    return kit::eventually([&] { return done(session->snapshot()); }, limit);
  }

  // Waits for a publication that passes; brief phases come and go between
  // two looks at the current state.
  std::optional<Snapshot> published_one(const std::function<bool(const Snapshot&)>& match,
                                        std::chrono::milliseconds limit = 30s) {
    std::optional<Snapshot> found;
    kit::eventually(
        [&] {
          std::lock_guard lock(mutex);
          for (const auto& p : published)
            if (match(p)) found = p;
          return found.has_value();
        },
        limit);
    return found;
  }
};

std::size_t count_targets(const FakeUnit& unit, std::string_view prefix) {
  std::size_t n = 0;
  for (const auto& t : unit.targets())
    if (t.starts_with(prefix)) ++n;
  return n;
}

TEST(SessionLoopback, HelixIsPolledLostAndFoundAgain) {
  logging::Capture log;
  FakeUnit unit;
  LoopbackSession s(unit.addr());
  ASSERT_TRUE(s.until([](const Snapshot& snap) { return snap.phase == Phase::connected; }));
  EXPECT_EQ(s.session->device(), unit.addr());
  EXPECT_EQ(s.session->snapshot().status->volume, 30);

  // A change on the unit shows at the next poll; polls reuse one connection.
  json::Value louder = FakeUnit::default_status();
  louder["Volume"] = 55;
  unit.set_status(louder);
  ASSERT_TRUE(s.until([](const Snapshot& snap) { return snap.status && snap.status->volume == 55; }));
  EXPECT_LE(unit.connections_opened(), 3u);  // the probe's, then the pooled one

  // The unit fails three polls in a row: lost, but kept on show.
  unit.route("/getStatus", Reply::status_only(500));
  const auto lost =
      s.published_one([](const Snapshot& snap) { return snap.phase == Phase::reconnecting; });
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->device, unit.addr());
  ASSERT_TRUE(lost->status.has_value());
  EXPECT_EQ(lost->status->volume, 55);
  // It answers again: a probe of the known address reconnects.
  unit.set_status(louder);
  ASSERT_TRUE(s.until([](const Snapshot& snap) { return snap.phase == Phase::connected; }));

  std::vector<std::string> warnings;
  for (const auto& l : log.lines("dorvane_lib::helix::session"))
    if (l.level == logging::Level::Warn) warnings.push_back(l.message);
  ASSERT_GE(warnings.size(), 4u);
  EXPECT_EQ(warnings[0], "Status request 1 of 3 failed: The Viroziv answered with an error (HTTP 500).");
  EXPECT_EQ(warnings[2], "Status request 3 of 3 failed: The Viroziv answered with an error (HTTP 500).");
  EXPECT_EQ(warnings[3], "Lost the Helix at " + unit.addr().fmt() + ". Looking for it again.");
  EXPECT_TRUE(s.record->writes.empty());  // the remembered unit came back
}

TEST(SessionLoopback, BSeriesUnitIsPolledUnderItsCgiName) {
  FakeUnit unit;
  unit.target_key([](std::string_view target) {
    return std::string(target.substr(0, target.find("&time=")));
  });
  unit.route("/getStatus", Reply::status_only(404));
  unit.route("/b2gci.fcgi?status", Reply::status_only(404));
  unit.route("/b2cgi.fcgi?status",
             Reply::json(json::Value::parse(R"({"source":"library","volume":12,"playing":1,)"
                                            R"("cdloaded":0,"trackid":3001234})")));
  LoopbackSession s(unit.addr());
  ASSERT_TRUE(s.until([](const Snapshot& snap) { return snap.phase == Phase::connected; }));
  EXPECT_EQ(s.session->snapshot().status->family, helix::model::Family::bSeries);
  const std::size_t probes = count_targets(unit, "/getStatus");
  ASSERT_TRUE(kit::eventually([&] { return count_targets(unit, "/b2cgi.fcgi?status&time=") >= 4; }));
  // Every poll went to the learned endpoint, stamped; no Helix request since.
  EXPECT_EQ(count_targets(unit, "/getStatus"), probes);
  EXPECT_EQ(s.searches.load(), 0);
}

}  // namespace
