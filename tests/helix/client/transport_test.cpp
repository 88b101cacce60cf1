// ctest-label: client
#include "helix/client/transport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

namespace asio = boost::asio;
using helix::client::build_request;
using helix::client::Duration;
using helix::client::HelixError;
using helix::client::read_reply;
using helix::client::REPLY_CAP;
using helix::client::Transport;
using helix::client::TransportSettings;
using helix::model::DeviceAddr;
using kit::Reply;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Result = std::expected<std::string, HelixError>;

// The result of one exchange with the wall time it took, so a test can tell an early failure from
// one that waited for a time-out.
struct Timed {
  Result result;
  Clock::duration took;
};

class TransportTest : public ::testing::Test {
 protected:
  // The idle argument overwrites max_idle_per_host in the settings passed in, so set the limit
  // there and use the settings for the time-outs. Zero keeps no connection after an exchange.
  std::shared_ptr<Transport> transport(std::size_t idle, TransportSettings s = {}) {
    s.max_idle_per_host = idle;
    return Transport::create(io.executor(), s);
  }

  // Runs one exchange to its end and blocks the test thread meanwhile. The clock starts before the
  // request is built, so connecting counts towards the time taken. Without a body the request goes
  // out as a GET, with one as a POST.
  Timed fetch(const std::shared_ptr<Transport>& t, const DeviceAddr& addr, std::string path,
              std::size_t cap = REPLY_CAP, Duration timeout = 3s,
              std::optional<std::string> body = std::nullopt) {
    const auto start = Clock::now();
    Result r = io.run(read_reply(build_request(t, addr, path, std::move(body), timeout), cap));
    return {std::move(r), Clock::now() - start};
  }
  Timed fetch(const std::shared_ptr<Transport>& t, std::string path, std::size_t cap = REPLY_CAP,
              Duration timeout = 3s) {
    return fetch(t, unit.addr(), std::move(path), cap, timeout);
  }

  kit::IoThread io{2};
  kit::FakeUnit unit;
};

TEST_F(TransportTest, RequestsCarryTheUnitHeadersAndTheExactTarget) {
  unit.route("/getFiles?path=%2FMusic%2F%C3%A4&x=1", Reply::text("ok"));
  unit.route("/setGenericSettings", Reply::text("saved"));
  auto t = transport(0);

  EXPECT_EQ(fetch(t, "getFiles?path=%2FMusic%2F%C3%A4&x=1").result, "ok");
  EXPECT_EQ(fetch(t, unit.addr(), "setGenericSettings", REPLY_CAP, 3s, "name=Den").result, "saved");

  const auto seen = unit.requests();
  ASSERT_EQ(seen.size(), 2u);
  // The fake unit's port is part of the expected Host value, so it is built at run time.
  const std::string host = "127.0.0.1:" + std::to_string(unit.port());
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/getFiles?path=%2FMusic%2F%C3%A4&x=1");
  EXPECT_EQ(seen[0].header("Host"), host);
  EXPECT_EQ(seen[0].header("User-Agent"), "Vantrel/1.0.0-beta.5");
  // An absent optional means the header was not sent at all, which differs from a header with an
  // empty value.
  EXPECT_EQ(seen[0].header("Content-Type"), std::nullopt);
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].target, "/setGenericSettings");
  EXPECT_EQ(seen[1].header("Content-Type"), "text/plain;charset=UTF-8");
  EXPECT_EQ(seen[1].header("Content-Length"), "8");
  EXPECT_EQ(seen[1].body, "name=Den");
  // The whole header, in the order sent.
  const kit::Headers common = {{"Host", host}, {"User-Agent", "Vantrel/1.0.0-beta.5"}, {"Accept", "*/*"}};
  // Comparing the full list also catches an added, repeated or reordered header, which the single
  // lookups above would miss.
  EXPECT_EQ(seen[0].headers, common);
  kit::Headers posted = common;
  posted.emplace_back("Content-Type", "text/plain;charset=UTF-8");
  posted.emplace_back("Content-Length", "8");
  EXPECT_EQ(seen[1].headers, posted);

  // Only the URL text is built here and no exchange is run, so the addresses need not exist. Port
  // 80 is left out of the URL and 8080 is written.
  EXPECT_EQ(build_request(t, {"192.168.1.50", 80}, "getStatus", std::nullopt, {}).url(),
            "http://192.168.1.50/getStatus");
  EXPECT_EQ(build_request(t, {"192.168.1.50", 8080}, "Event?key=play", std::nullopt, {}).url(),
            "http://192.168.1.50:8080/Event?key=play");
}

TEST_F(TransportTest, StatusOutside2xxIsHttpWithoutReadingTheBody) {
  auto t = transport(1);
  unit.route("/elsewhere", Reply::text("moved here"));
  // 199 and 300 are the values just outside the accepted range, and 302 carries a Location to
  // tempt the client into a second request.
  for (const unsigned status : {404u, 302u, 500u, 199u, 300u}) {
    // A length is promised and never sent: reading the body would hang.
    Reply r = Reply::stall(100000, 0);
    r.status = status;
    if (status == 302) r.headers.emplace_back("Location", "/elsewhere");
    unit.route("/x", r);
    const Timed got = fetch(t, "x");
    ASSERT_FALSE(got.result) << status;
    EXPECT_EQ(got.result.error(), HelixError::http(static_cast<std::uint16_t>(status)));
    // Waiting for the promised body would last until the 3 s time-out of fetch, so ending within a
    // second shows the status alone decided.
    EXPECT_LT(got.took, 1s) << status;
    EXPECT_EQ(t->idle_connections(), 0u) << status;  // that connection is not kept
  }
  EXPECT_EQ(unit.targets(), std::vector<std::string>(5, "/x"));  // the Location is not followed

  // A success without a body gives an empty string, not an error.
  unit.route("/empty", Reply::status_only(204));
  EXPECT_EQ(fetch(t, "empty").result, "");
}

TEST_F(TransportTest, BodyCapIsExactForEveryFraming) {
  using Framing = Reply::Framing;
  constexpr std::size_t cap = 1000;
  struct Case {
    const char* name;
    Framing framing;
    std::size_t size;
    std::size_t cap;
    std::size_t chunk;
    bool ok;
  };
  // Each framing is tried at the cap and just past it. With 1001 bytes in chunks of 100, ten
  // chunks reach 1000 exactly and the last single byte goes over. A body that runs until the close
  // declares no length, so its excess shows only while reading.
  const Case cases[] = {
      {"length at cap", Framing::Length, cap, cap, 0, true},
      {"length over cap", Framing::Length, cap + 1, cap, 0, false},
      {"chunked at cap", Framing::Chunked, cap, cap, 100, true},
      {"chunked over cap by one", Framing::Chunked, cap + 1, cap, 100, false},
      {"one chunk over cap", Framing::Chunked, cap * 3, cap, 0, false},
      {"until close at cap", Framing::UntilClose, cap, cap, 0, true},
      {"until close over cap", Framing::UntilClose, cap + 1, cap, 0, false},
      {"4 MiB at the cap", Framing::Length, REPLY_CAP, REPLY_CAP, 0, true},
      {"4 MiB and one byte", Framing::Length, REPLY_CAP + 1, REPLY_CAP, 0, false},
      {"empty", Framing::Length, 0, cap, 0, true},
  };
  auto t = transport(1);
  for (const auto& c : cases) {
    Reply r;
    r.framing = c.framing;
    r.chunk_size = c.chunk;
    r.body = std::string(c.size, 'a');
    unit.route("/body", r);
    const Timed got = fetch(t, "body", c.cap);
    if (c.ok) {
      ASSERT_TRUE(got.result) << c.name;
      EXPECT_EQ(got.result->size(), c.size) << c.name;
    } else {
      ASSERT_FALSE(got.result) << c.name;
      // Too long a body is reported as a bad reply whether the excess was declared in advance or
      // found while reading.
      EXPECT_EQ(got.result.error(), HelixError::bad_reply()) << c.name;
    }
  }
}

TEST_F(TransportTest, DeclaredLengthOverTheCapFailsBeforeAnyBodyByte) {
  unit.route("/big", Reply::stall(1001, 0));  // promises 1001 bytes, sends none
  // The 5 s time-out is far above the 1 s bound below, so a client that waited for the missing
  // bytes would fail both the error check and the time check.
  const Timed got = fetch(transport(1), "big", 1000, 5s);
  ASSERT_FALSE(got.result);
  EXPECT_EQ(got.result.error(), HelixError::bad_reply());
  EXPECT_LT(got.took, 1s);
}

// The flag in these errors says whether the connection attempt itself failed. Each case here gets
// connected first, so it is false. Bytes that are not HTTP count as unreachable, while bad_reply
// is what an oversized body gives.
TEST_F(TransportTest, FailuresAfterConnectingHaveTheFlagClear) {
  struct Case {
    const char* name;
    Reply reply;
    HelixError error;
  };
  Reply garbage;
  garbage.raw = "this is no HTTP\r\n\r\n";
  const Case cases[] = {
      {"silence", Reply::silence(), HelixError::timeout(false)},
      {"stall in the body", Reply::stall(1000, 10), HelixError::timeout(false)},
      {"closed without a reply", Reply::close_without_reply(), HelixError::unreachable(false)},
      {"not HTTP", garbage, HelixError::unreachable(false)},
  };
  auto t = transport(1);
  for (const auto& c : cases) {
    unit.route("/x", c.reply);
    // The 150 ms total time-out is what ends the silent and the stalled case; the other two fail
    // by what the unit does.
    const Timed got = fetch(t, "x", REPLY_CAP, 150ms);
    ASSERT_FALSE(got.result) << c.name;
    EXPECT_EQ(got.result.error(), c.error) << c.name;
    EXPECT_LT(got.took, 1s) << c.name;
  }
}

TEST_F(TransportTest, ConnectFailuresHaveTheFlagSet) {
  kit::RefusingPort refusing;
  const Timed refused = fetch(transport(1), refusing.addr(), "getStatus");
  ASSERT_FALSE(refused.result);
  EXPECT_EQ(refused.result.error(), HelixError::unreachable(true));
  EXPECT_LT(refused.took, 1s);

  kit::HangingListener hanging;
  TransportSettings quick;
  // The connect limit must be shorter than the total of 5 s given to fetch, so that it is the one
  // to expire and sets the flag.
  quick.connect_timeout = 150ms;
  const Timed connect_expired = fetch(transport(1, quick), hanging.addr(), "getStatus", REPLY_CAP, 5s);
  ASSERT_FALSE(connect_expired.result);
  EXPECT_EQ(connect_expired.result.error(), HelixError::timeout(true));
  // The lower bound shows that the attempt really waited for the limit and was not turned down at
  // once.
  EXPECT_GE(connect_expired.took, 140ms);
  EXPECT_LT(connect_expired.took, 2s);

  // The total time-out ending first is a plain time-out, even while connecting.
  const Timed total_expired = fetch(transport(1), hanging.addr(), "getStatus", REPLY_CAP, 150ms);
  ASSERT_FALSE(total_expired.result);
  EXPECT_EQ(total_expired.result.error(), HelixError::timeout(false));
  EXPECT_LT(total_expired.took, 2s);
}

TEST_F(TransportTest, HostNamesGoThroughTheResolver) {
  // "localhost" comes from the hosts file; no name server is asked.
  const Timed got = fetch(transport(1), {"localhost", unit.port()}, "getStatus");
  EXPECT_TRUE(got.result);
  // This must hold before the first request is indexed on the next line. The Host header keeps the
  // name as given, not the address it resolved to.
  ASSERT_EQ(unit.request_count(), 1u);
  EXPECT_EQ(unit.requests()[0].header("Host"), "localhost:" + std::to_string(unit.port()));
}

TEST_F(TransportTest, ControlBytesInThePathOrHostAreNeverSent) {
  // Every path holds a byte that could break the request line: a space, a line break, a NUL or
  // another control. The NUL case passes its length, since a plain literal would end at "a".
  const std::string paths[] = {
      "getStatus HTTP/1.1\r\nX-Evil: 1",
      "a b",
      "a\tb",
      "a\nb",
      std::string("a\0b", 3),
      "a\x7f",
      "a\x1f",
  };
  auto t = transport(1);
  for (const auto& p : paths) {
    const Timed got = fetch(t, p);
    ASSERT_FALSE(got.result) << p;
    EXPECT_EQ(got.result.error(), HelixError::unreachable(false)) << p;
  }
  // The host is copied into the Host header, so a line break in it could start a header of its
  // own; it gets the same refusal as a path.
  const Timed bad_host = fetch(t, {"127.0.0.1\r\nX-Evil: 1", unit.port()}, "getStatus");
  ASSERT_FALSE(bad_host.result);
  EXPECT_EQ(bad_host.result.error(), HelixError::unreachable(false));
  // No connection was even opened, so the check comes before connecting. The flag is still clear,
  // because no connection attempt failed.
  EXPECT_EQ(unit.connections_opened(), 0u);
  EXPECT_EQ(unit.request_count(), 0u);
}

TEST_F(TransportTest, PooledTransportKeepsOneConnectionSingleUseNone) {
  auto pooled = transport(1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fetch(pooled, "getStatus").result);
  EXPECT_EQ(unit.connections_opened(), 1u);
  EXPECT_EQ(pooled->idle_connections(), 1u);

  auto single = transport(0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(fetch(single, "getStatus").result);
  // One connection from the pooled transport plus three from the single-use one make four.
  EXPECT_EQ(unit.connections_opened(), 4u);
  EXPECT_EQ(single->idle_connections(), 0u);
  // The single-use connections are closed once their reply is read.
  EXPECT_TRUE(kit::eventually([&] { return unit.connections_open() == 1; }));

  std::vector<std::uint64_t> ids;
  for (const auto& r : unit.requests()) ids.push_back(r.connection);
  // The unit numbers its connections from 1: the three pooled requests share the first, and each
  // single-use request has a new one.
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 1, 1, 2, 3, 4}));
}

TEST_F(TransportTest, AtMostOneIdleConnectionPerUnit) {
  Reply slow = Reply::text("slow");
  // The delay keeps the first exchange busy while the second starts. Without it the second could
  // reuse the first connection, and only one would be opened.
  slow.delay = 100ms;
  unit.route("/slow", slow);
  kit::FakeUnit other;
  auto pooled = transport(1);
  // Two exchanges at once need two connections; only one of them is kept.
  auto a = io.start(read_reply(build_request(pooled, unit.addr(), "slow", std::nullopt, 3s), REPLY_CAP));
  auto b = io.start(read_reply(build_request(pooled, unit.addr(), "slow", std::nullopt, 3s), REPLY_CAP));
  // Both exchanges are started before either result is awaited, or they would run one after the
  // other.
  EXPECT_EQ(a.get(), "slow");
  EXPECT_EQ(b.get(), "slow");
  EXPECT_EQ(unit.connections_opened(), 2u);
  EXPECT_EQ(pooled->idle_connections(), 1u);
  EXPECT_TRUE(kit::eventually([&] { return unit.connections_open() == 1; }));
  // Another unit gets a kept connection of its own.
  ASSERT_TRUE(fetch(pooled, other.addr(), "getStatus").result);
  // The count covers all units together while the limit holds for each address, so one kept
  // connection to each of two units gives two.
  EXPECT_EQ(pooled->idle_connections(), 2u);
}

TEST_F(TransportTest, AConnectionTheUnitClosedIsNotReused) {
  auto pooled = transport(1);
  ASSERT_TRUE(fetch(pooled, "getStatus").result);
  unit.drop_idle_connections();
  ASSERT_TRUE(kit::eventually([&] { return unit.connections_open() == 0; }));
  std::this_thread::sleep_for(20ms);  // the FIN reaches the client's socket

  const Timed again = fetch(pooled, "getStatus");
  EXPECT_TRUE(again.result);
  // The dropped connection and its replacement make two; the caller sees a plain success and no
  // error from the stale one.
  EXPECT_EQ(unit.connections_opened(), 2u);
}

TEST_F(TransportTest, ConnectionsAreNotKeptWhenTheReplySaysOtherwise) {
  Reply closing = Reply::text("bye");
  closing.close = true;
  Reply extra;  // a whole reply, then bytes nobody asked for
  extra.raw = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokjunk";
  for (const Reply& r : {closing, extra}) {
    // A new transport for each reply starts with an empty pool, so the zero below comes from this
    // reply alone.
    auto pooled = transport(1);
    unit.route("/x", r);
    ASSERT_TRUE(fetch(pooled, "x").result);
    // In the second case the length of 2 ends the body after "ok". Were the connection kept,
    // "junk" would be taken for the start of the next reply.
    EXPECT_EQ(pooled->idle_connections(), 0u);
  }
}

TEST_F(TransportTest, IdleConnectionsCloseAfterTheIdleTime) {
  TransportSettings s;
  s.idle_timeout = 100ms;
  auto pooled = transport(1, s);
  ASSERT_TRUE(fetch(pooled, "getStatus").result);
  // This has to be read before the 100 ms idle time has passed since the reply.
  EXPECT_EQ(pooled->idle_connections(), 1u);
  // No further request is made here, so the close must come from the idle time itself and not from
  // a check at the next use.
  EXPECT_TRUE(kit::eventually([&] { return unit.connections_open() == 0; }));
  EXPECT_EQ(pooled->idle_connections(), 0u);
  ASSERT_TRUE(fetch(pooled, "getStatus").result);
  EXPECT_EQ(unit.connections_opened(), 2u);
}

TEST_F(TransportTest, ReplyBytesComeBackUnchanged) {
  // Spelled with its length: a NUL would otherwise end the text early.
  constexpr char raw[] = "{\"Track\":\"Caf\xE9\"}\x00\xFF trailing";
  // The array size counts the terminating NUL, hence the minus one. 0xE9 and 0xFF are not valid
  // UTF-8 here, so a conversion on the way would change the bytes.
  const std::string bytes(raw, sizeof raw - 1);
  unit.route("/raw", Reply::text(bytes));
  EXPECT_EQ(fetch(transport(1), "raw").result, bytes);
}

TEST_F(TransportTest, LongBodiesOfEveryFramingComeBackWholeAndAnEndlessOneStopsAtTheCap) {
  using Framing = Reply::Framing;
  // The size stays under the default cap of 4 MiB, so all three framings must succeed.
  constexpr std::uint64_t size = 3'000'017;  // over several pieces of an unknown length
  auto t = transport(1);
  for (const Framing framing : {Framing::Length, Framing::Chunked, Framing::UntilClose}) {
    Reply r = Reply::generated_body(size);
    r.framing = framing;
    unit.route("/long", r);
    const Timed got = fetch(t, "long");
    ASSERT_TRUE(got.result) << static_cast<int>(framing);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two bodies of 3 MB.
    EXPECT_TRUE(*got.result == kit::generated_bytes(0, size)) << static_cast<int>(framing);
  }
  unit.route("/endless", Reply::endless_chunks());
  const Timed endless = fetch(t, "endless", REPLY_CAP, 10s);
  ASSERT_FALSE(endless.result);
  // A bad reply rather than a time-out shows that the cap ended the exchange, not the 10 s limit.
  EXPECT_EQ(endless.result.error(), HelixError::bad_reply());
}

TEST_F(TransportTest, TheCallerGoesOnWhereItCalledFrom) {
  // The exchange runs on its connection's strand; the caller must not be left
  // there, whether the connection was fresh or kept, answered or cancelled.
  unit.route("/quiet", Reply::silence());
  auto pooled = transport(1);
  const auto home = asio::make_strand(io.executor());
  // The lambda captures by reference, so it and the locals it uses must outlive each coroutine it
  // starts. The path is taken by value and lives in the coroutine. The strand is checked after the
  // await, which is where a caller left on the wrong strand would show.
  const auto call = [&](std::string path) -> asio::awaitable<std::pair<Result, bool>> {
    Result r = co_await read_reply(build_request(pooled, unit.addr(), path, std::nullopt, 3s),
                                   REPLY_CAP);
    co_return std::pair{std::move(r), home.running_in_this_thread()};
  };
  // The first round opens a connection and the second uses the kept one; the count of one below
  // confirms it.
  for (int i = 0; i < 2; ++i) {
    auto [result, at_home] = asio::co_spawn(home, call("getStatus"), asio::use_future).get();
    EXPECT_TRUE(result) << i;
    EXPECT_TRUE(at_home) << i;
  }
  EXPECT_EQ(unit.connections_opened(), 1u);

  asio::cancellation_signal cancel;
  auto quiet = asio::co_spawn(home, call("quiet"),
                              asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
  // Two status requests came before, so a count of three means the quiet request has arrived and
  // the cancellation meets an exchange waiting for its reply.
  ASSERT_TRUE(kit::eventually([&] { return unit.request_count() == 3; }));
  // A cancellation signal is not thread-safe, so it is emitted on the strand the coroutine runs on
  // and not from the test thread.
  asio::post(home, [&] { cancel.emit(asio::cancellation_type::terminal); });
  // Two seconds is less than the request's own 3 s time-out, so being ready by then is the work of
  // the cancellation.
  ASSERT_EQ(quiet.wait_for(2s), std::future_status::ready);
  auto [result, at_home] = quiet.get();
  ASSERT_FALSE(result);
  // A cancelled exchange comes back as an ordinary error value, so the coroutine still runs on to
  // its strand check.
  EXPECT_EQ(result.error(), HelixError::unreachable(false));
  EXPECT_TRUE(at_home);
}

}  // namespace
