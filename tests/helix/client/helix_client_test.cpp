// ctest-label: client
#include "helix/client/helix_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/sinks/base_sink.h>

#include "helix/client/reply.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "logging/log.hpp"

namespace {

using helix::client::ClientSettings;
using helix::client::HelixClient;
using helix::client::HelixError;
using helix::client::REPLY_CAP;
using helix::client::Retry;
using helix::model::DeviceAddr;
using kit::Reply;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Result = std::expected<std::string, HelixError>;

// The target under which the client logs. The tests count its lines to learn how often an attempt
// was repeated.
constexpr const char* TARGET = "dorvane_lib::helix::client";

// When each log line was written, to measure the waits between attempts.
struct TimedSink : spdlog::sinks::base_sink<std::mutex> {
  // Guarded by the base class's mutex_, since lines may be logged on any of the io threads while
  // the test reads.
  std::vector<std::pair<Clock::time_point, std::string>> lines;
  // The base class calls this with mutex_ already held, so locking it here would deadlock. The
  // payload is only a view that ends with the call, hence the copy into a string.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines.emplace_back(Clock::now(), std::string(msg.payload.begin(), msg.payload.end()));
  }
  void flush_() override {}
  auto copy() {
    // Takes the same mutex as logging does and returns a copy, which the caller can read without a
    // lock.
    std::lock_guard lock(mutex_);
    return lines;
  }
};

struct Timed {
  Result result;
  Clock::time_point start, end;
  Clock::duration took() const { return end - start; }
};

// The io threads are declared before the unit and so outlive it. Each test makes its client as a
// local, which is gone before either of them.
class HelixClientTest : public ::testing::Test {
 protected:
  // Short connect time-out and waits, for tests that count attempts.
  ClientSettings quick() {
    ClientSettings s;
    s.transport.connect_timeout = 100ms;
    // Two waits allow three attempts, with at least 20 + 40 = 60 ms spent waiting between them.
    s.retry_waits = {20ms, 40ms};
    return s;
  }

  Timed call(HelixClient& client, const DeviceAddr& addr, std::string path, Retry retry,
             helix::client::Duration timeout = 3s, std::optional<std::string> body = std::nullopt) {
    Timed t;
    t.start = Clock::now();
    // run blocks until the request has finished, retries included, so the time measured covers
    // every attempt and every wait.
    t.result = io.run(client.request(addr, path, std::move(body), timeout, REPLY_CAP, retry));
    t.end = Clock::now();
    return t;
  }

  kit::IoThread io{4};
  kit::FakeUnit unit;
};

TEST_F(HelixClientTest, RefusedConnectionsAreTriedThreeTimesWithTheWaitsBetween) {
  kit::RefusingPort refusing;
  // Uses the default settings, since this test measures the real waits rather than the short ones
  // from quick().
  HelixClient client(io.executor());
  logging::Capture capture;
  auto sink = std::make_shared<TimedSink>();
  logging::add_sink(sink);
  const Timed t = call(client, refusing.addr(), "Event?key=play", Retry::OnNoConnection);
  // Removed before the lines are read, so the list is complete and the sink hears nothing from
  // later tests.
  logging::remove_sink(sink);

  ASSERT_FALSE(t.result);
  // The flag tells whether the failure came before a connection was made. It is what
  // Retry::OnNoConnection goes by.
  EXPECT_EQ(t.result.error(), HelixError::unreachable(true));
  const std::string line = "Event?key=play: The Viroziv did not answer. Trying again.";
  // Three attempts log two lines, because the last failure is returned instead of announcing
  // another try.
  EXPECT_EQ(capture.lines(TARGET), (std::vector<logging::Line>{{logging::Level::Debug, TARGET, line},
                                                               {logging::Level::Debug, TARGET, line}}));
  // The debug lines are written just before each wait.
  const auto timed = sink->copy();
  ASSERT_EQ(timed.size(), 2u);
  // From one line to the next lies the first wait plus the second attempt, which is refused almost
  // at once. The second wait is measured to the end of the call, as no third line is written. The
  // upper bounds leave room for a slow machine.
  const auto first_wait = timed[1].first - timed[0].first;
  const auto second_wait = t.end - timed[1].first;
  EXPECT_GE(first_wait, 145ms);
  EXPECT_LT(first_wait, 400ms);
  EXPECT_GE(second_wait, 445ms);
  EXPECT_LT(second_wait, 800ms);
}

TEST_F(HelixClientTest, RetryPolicyDecidesWhichFailuresAreTriedAgain) {
  kit::HangingListener hanging;
  kit::RefusingPort refusing;
  HelixClient client(io.executor(), quick());
  unit.route("/silent", Reply::silence());
  unit.route("/hangup", Reply::close_without_reply());
  unit.route("/missing", Reply::status_only(404));
  unit.route("/moved", Reply::redirect("/getStatus"));
  Reply big;
  // One byte over the cap, the smallest body that must be turned down.
  big.body = std::string(REPLY_CAP + 1, 'x');
  unit.route("/big", big);

  struct Case {
    const char* name;
    DeviceAddr addr;
    std::string path;
    Retry retry;
    HelixError error;
    int attempts;
  };
  // OnNoConnection repeats only failures flagged true, where the unit can't have received the
  // command. OnNoAnswer also repeats silence and a hang-up. A status such as 404 or 302, or an
  // oversized body, is an answer, so it is final under either policy.
  const Case cases[] = {
      {"refused, never", refusing.addr(), "getStatus", Retry::Never, HelixError::unreachable(true), 1},
      {"refused, on no answer", refusing.addr(), "getStatus", Retry::OnNoAnswer, HelixError::unreachable(true), 3},
      {"connect hangs", hanging.addr(), "getStatus", Retry::OnNoConnection, HelixError::timeout(true), 3},
      {"silence, on no connection", unit.addr(), "silent", Retry::OnNoConnection, HelixError::timeout(false), 1},
      {"silence, on no answer", unit.addr(), "silent", Retry::OnNoAnswer, HelixError::timeout(false), 3},
      {"hang-up, on no connection", unit.addr(), "hangup", Retry::OnNoConnection, HelixError::unreachable(false), 1},
      {"hang-up, on no answer", unit.addr(), "hangup", Retry::OnNoAnswer, HelixError::unreachable(false), 3},
      {"404", unit.addr(), "missing", Retry::OnNoAnswer, HelixError::http(404), 1},
      {"302", unit.addr(), "moved", Retry::OnNoAnswer, HelixError::http(302), 1},
      {"too big", unit.addr(), "big", Retry::OnNoAnswer, HelixError::bad_reply(), 1},
  };
  for (const auto& c : cases) {
    logging::Capture capture;
    unit.clear_log();
    // The 150 ms limit applies to each attempt, so the silent route can be tried three times.
    const Timed t = call(client, c.addr, c.path, c.retry, 150ms);
    ASSERT_FALSE(t.result) << c.name;
    EXPECT_EQ(t.result.error(), c.error) << c.name;
    // One line per repeat: none for a single attempt, two for three.
    EXPECT_EQ(capture.lines(TARGET).size(), static_cast<std::size_t>(c.attempts - 1)) << c.name;
    // The refusing port and the hanging listener keep no request log, so their attempts are
    // counted by the log lines alone.
    if (c.addr == unit.addr()) {
      EXPECT_EQ(unit.request_count(), static_cast<std::size_t>(c.attempts)) << c.name;
    }
    if (c.attempts == 3) {
      // The two short waits add up to 60 ms, which shows that the repeats didn't follow at once.
      EXPECT_GE(t.took(), 60ms) << c.name;
    }
  }
  EXPECT_EQ(HelixError::http(404).message(), "The Viroziv answered with an error (HTTP 404).");
  // The redirect's target was never asked for.
  for (const auto& target : unit.targets()) EXPECT_NE(target, "/getStatus");
}

TEST_F(HelixClientTest, RequestsQueueBehindTheGateWhileProbesPass) {
  HelixClient client(io.executor());
  Reply slow = Reply::text("slow");
  slow.delay = 300ms;
  unit.route("/slow", slow);
  unit.route("/b", Reply::text("b"));
  unit.route("/c", Reply::text("c"));
  unit.route("/probe", Reply::text("probe"));
  const DeviceAddr addr = unit.addr();

  auto a = io.start(client.request(addr, "slow", std::nullopt, 3s, REPLY_CAP, Retry::Never));
  // Each step waits for the one before to take effect, so the order is certain: "slow" holds the
  // gate, then b queues, then c. Starting them back to back on four threads could swap them.
  ASSERT_TRUE(kit::eventually([&] { return unit.request_count() == 1; }));
  auto b = io.start(client.request(addr, "b", std::nullopt, 3s, REPLY_CAP, Retry::Never));
  ASSERT_TRUE(kit::eventually([&] { return client.request_gate().waiting() == 1; }));
  auto c = io.start(client.request(addr, "c", std::nullopt, 3s, REPLY_CAP, Retry::Never));
  ASSERT_TRUE(kit::eventually([&] { return client.request_gate().waiting() == 2; }));

  // A probe takes no gate and gets through while the slow request runs.
  const Result probe = io.run(helix::client::read_reply(
      helix::client::build_request(client.single_use(), addr, "probe", std::nullopt, 3s), REPLY_CAP));
  EXPECT_EQ(probe, "probe");
  // The probe has finished while the slow request is still held back by its 300 ms delay.
  EXPECT_EQ(a.wait_for(0s), std::future_status::timeout);

  EXPECT_EQ(a.get(), "slow");
  EXPECT_EQ(b.get(), "b");
  EXPECT_EQ(c.get(), "c");
  const auto seen = unit.requests();
  ASSERT_EQ(seen.size(), 4u);
  // The probe is second although it was started last, and b and c follow in the order they queued.
  EXPECT_EQ(unit.targets(), (std::vector<std::string>{"/slow", "/probe", "/b", "/c"}));
  EXPECT_GE(seen[2].at - seen[0].at, 300ms);  // b started after the slow reply
}

TEST_F(HelixClientTest, OrdinaryRequestsShareOneKeptConnectionUntilReset) {
  HelixClient client(io.executor());
  const DeviceAddr addr = unit.addr();
  // Three requests one after another, each handing its connection back for the next.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(call(client, addr, "getStatus", Retry::Never).result);
  EXPECT_EQ(unit.connections_opened(), 1u);

  // Holding the handle stands in for a request still under way when the reset comes.
  auto old = client.http();
  client.reset_connections();
  EXPECT_NE(client.http(), old);
  // A holder of the old handle keeps its connection open until it lets go.
  std::this_thread::sleep_for(50ms);
  // After the pause the connection must still be open, so the reset itself closes nothing that is
  // in use.
  EXPECT_EQ(unit.connections_open(), 1u);
  old.reset();
  // The unit notices the close a moment later, so this polls instead of checking once.
  EXPECT_TRUE(kit::eventually([&] { return unit.connections_open() == 0; }));

  ASSERT_TRUE(call(client, addr, "getStatus", Retry::Never).result);
  // The count covers the whole test: one connection from before the reset and one from the new
  // pool.
  EXPECT_EQ(unit.connections_opened(), 2u);
}

TEST_F(HelixClientTest, AnAttemptAfterAResetGoesOverTheNewPool) {
  HelixClient client(io.executor());
  std::atomic<int> calls{0};
  unit.route("/flaky", [&](const kit::Request&) {
    // The first call hangs up without a reply, which OnNoAnswer repeats, and the second succeeds.
    // The counter is atomic because the test reads it while the unit is answering.
    return ++calls == 1 ? Reply::close_without_reply() : Reply::text("fine");
  });
  const DeviceAddr addr = unit.addr();
  auto f = io.start(client.request(addr, "flaky", std::nullopt, 3s, REPLY_CAP, Retry::OnNoAnswer));
  ASSERT_TRUE(kit::eventually([&] { return calls.load() == 1; }));
  // Taken before the reset, so that both pools can be looked at afterwards.
  auto old = client.http();
  client.reset_connections();  // during the 150 ms wait
  EXPECT_EQ(f.get(), "fine");
  // The first connection died with the hang-up, and the second attempt left nothing here. Its
  // connection rests in the new pool, so each attempt must fetch the current pool instead of
  // keeping the one it began with.
  EXPECT_EQ(old->idle_connections(), 0u);
  EXPECT_EQ(client.http()->idle_connections(), 1u);
}

TEST_F(HelixClientTest, BodyMakesAPostOfUtf8Text) {
  HelixClient client(io.executor());
  unit.route("/vTunerSearch", Reply::text("[]"));
  // Passing a body is what turns the request into a POST. The two bytes C3 A9 are "é" in UTF-8 and
  // must arrive unescaped.
  const Timed t = call(client, unit.addr(), "vTunerSearch", Retry::Never, 3s, "search=Caf\xC3\xA9");
  EXPECT_EQ(t.result, "[]");
  const auto seen = unit.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].header("Content-Type"), "text/plain;charset=UTF-8");
  EXPECT_EQ(seen[0].body, "search=Caf\xC3\xA9");
}

TEST_F(HelixClientTest, InvalidUtf8FromTheUnitIsReplacedWhenParsed) {
  HelixClient client(io.executor());
  // A lone E9 is "é" in Latin-1 but not valid UTF-8.
  unit.route("/getStatus", Reply::text("{\"Track\":\"Caf\xE9\"}"));
  unit.route("/junk", Reply::text("{\"Track\":\"x\"} <br>"));
  const Timed status = call(client, unit.addr(), "getStatus", Retry::Never);
  // The request hands over the bytes without judging them. Replacing the bad byte and rejecting
  // junk both happen in parse_json.
  ASSERT_TRUE(status.result);
  const auto parsed = helix::client::parse_json(*status.result);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["Track"], "Caf\xEF\xBF\xBD");

  const Timed junk = call(client, unit.addr(), "junk", Retry::Never);
  ASSERT_TRUE(junk.result);
  // The object at the start is complete, but text after it makes the whole reply bad instead of
  // being ignored.
  EXPECT_EQ(helix::client::parse_json(*junk.result).error(), HelixError::bad_reply());
}

TEST_F(HelixClientTest, ControlBytesInThePathFailBeforeAnythingIsSent) {
  HelixClient client(io.executor());
  // A line break in the path would end the request line and begin a header of its own.
  const Timed t = call(client, unit.addr(), "pickZone?zone=Den\r\nHost: evil", Retry::OnNoConnection);
  ASSERT_FALSE(t.result);
  // The flag is false, so OnNoConnection doesn't try again, although no connection was opened.
  EXPECT_EQ(t.result.error(), HelixError::unreachable(false));
  // Below the first default wait of 150 ms, so even one repeat would break the bound.
  EXPECT_LT(t.took(), 100ms);  // not retried either
  EXPECT_EQ(unit.connections_opened(), 0u);
}

TEST_F(HelixClientTest, ADownloadHoldsTheTransferGateUntilItsFileIsDone) {
  HelixClient client(io.executor());
  unit.route("/sdcard/one", Reply::text("first"));
  unit.route("/sdcard/two", Reply::text("second"));
  std::atomic<bool> first_done{false};
  // Three states: -1 until the second request arrives, then 0 or 1 for whether the first file was
  // done by then.
  std::atomic<int> first_done_when_second_arrived{-1};
  unit.on_request([&](const kit::Request& r) {
    if (r.target == "/sdcard/two") first_done_when_second_arrived = first_done.load() ? 1 : 0;
  });

  using Count = std::expected<std::uint64_t, HelixError>;
  // Accepts and drops every piece. It keeps no state, so both downloads can share it.
  helix::client::BodySink sink;
  sink.open = []() -> boost::asio::awaitable<std::expected<void, HelixError>> { co_return std::expected<void, HelixError>{}; };
  sink.write = [](std::string_view) -> boost::asio::awaitable<std::expected<void, HelixError>> {
    co_return std::expected<void, HelixError>{};
  };
  // The first transfer's file work waits until the test lets it go on.
  using Release = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  // Room for one message lets try_send succeed before anyone is receiving. That matters because
  // first_ending is set just before the receive starts, so the release may come first.
  Release release(io.executor(), 1);
  std::atomic<bool> first_ending{false};
  // Runs after the body has been read, while the transfer gate is still held. It captures locals
  // by reference, so they must outlive the first download, which get() below waits for.
  const HelixClient::DownloadEnd slow_end = [&](Count count) -> boost::asio::awaitable<Count> {
    first_ending = true;
    // as_tuple returns the error code as a value instead of throwing it.
    co_await release.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    first_done = true;
    co_return count;
  };

  auto first = io.start(client.download(unit.addr(), "sdcard/one", sink, {}, slow_end));
  ASSERT_TRUE(kit::eventually([&] { return first_ending.load(); }));
  auto second = io.start(client.download(unit.addr(), "sdcard/two", sink));
  // The second download is now known to be queued, so the check below can't pass merely because it
  // hasn't started yet.
  ASSERT_TRUE(kit::eventually([&] { return client.transfer_gate().waiting() == 1; }));
  EXPECT_EQ(unit.targets(), std::vector<std::string>{"/sdcard/one"});

  release.try_send(boost::system::error_code{});
  // The counts are the body lengths: "first" has 5 bytes and "second" 6. The end step passes its
  // count through unchanged.
  EXPECT_EQ(first.get(), Count(5));
  EXPECT_EQ(second.get(), Count(6));
  EXPECT_EQ(unit.targets(), (std::vector<std::string>{"/sdcard/one", "/sdcard/two"}));
  EXPECT_EQ(first_done_when_second_arrived.load(), 1);
}

}  // namespace
