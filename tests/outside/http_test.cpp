// ctest-label: web
// The outside-HTTP layer against real servers on loopback.
#include "outside/http.hpp"

#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

#include <thread>

#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

namespace asio = boost::asio;
using kit::FakeUnit;
using kit::Reply;
using outside::Error;
using outside::Http;
using outside::Request;

// The port differs from run to run, so the address is built from the server. The ten seconds only
// keep a broken test from hanging; tests about time set their own value.
Request get(const FakeUnit& server, std::string_view target) {
  Request r;
  r.url = "http://127.0.0.1:" + std::to_string(server.port()) + std::string(target);
  r.timeout = std::chrono::seconds(10);
  return r;
}

// Built from the byte range, so zero bytes and bytes above 0x7f survive.
std::string text(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

bool is_loopback_one(const asio::ip::address& a) {
  return a == asio::ip::make_address("127.0.0.1");
}

// Each test gets its own Http and server, so connection and request counts start at zero. The
// order of the members matters: they are destroyed from the last up, so the io thread outlives the
// Http that runs on it.
class HttpTest : public ::testing::Test {
 protected:
  // Blocks the test's thread until the transfer has ended, so locals that a request's callbacks
  // capture by reference stay valid throughout.
  outside::Result fetch(Request r) { return io.run(http.fetch(std::move(r))); }

  kit::IoThread io;
  Http http;
  FakeUnit server;
};

TEST_F(HttpTest, GetGivesStatusTypeBodyAndSendsWhatItWasGiven) {
  Reply png;
  png.headers = {{"Content-Type", "image/png"}};
  // The escape ends before the P, which is no hex digit: one byte and nine letters make the
  // declared length of 10 checked below.
  png.body = "\x89PNG-bytes";
  server.route("/a.png?x=1", png);
  auto r = get(server, "/a.png?x=1");
  r.headers = {"Accept: image/*"};
  r.user_agent = outside::user_agent("https://example.test");
  auto answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->head.status, 200u);
  EXPECT_EQ(answer->head.content_type, "image/png");
  EXPECT_EQ(answer->head.declared_length, 10u);
  EXPECT_EQ(text(answer->body), "\x89PNG-bytes");
  EXPECT_EQ(answer->url, r.url);
  // Without a head check nothing can stop the transfer early.
  EXPECT_FALSE(answer->stopped);

  const auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/a.png?x=1");
  // The version is part of the expected text, so this line has to change along with it.
  EXPECT_EQ(sent.header("User-Agent"), "Dorvane/1.0.0-beta.5 ( https://example.test )");
  EXPECT_EQ(sent.header("Accept"), "image/*");
  // Compressed bodies are never asked for.
  EXPECT_EQ(sent.header("Accept-Encoding"), std::nullopt);
}

TEST_F(HttpTest, HeadReadsTheHeadOnly) {
  server.route("/front", [](const kit::Request& req) {
    Reply r;
    r.headers = {{"Content-Type", "image/jpeg"}};
    r.declared_length = 5000;  // a HEAD answer declares the body it does not send
    EXPECT_EQ(req.method, "HEAD");
    return r;
  });
  auto r = get(server, "/front");
  r.method = outside::Method::Head;
  auto answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->head.status, 200u);
  EXPECT_EQ(answer->head.content_type, "image/jpeg");
  // The reader must finish at the end of the head; waiting for the 5000 declared bytes would end
  // in a time-out.
  EXPECT_TRUE(answer->body.empty());
}

TEST_F(HttpTest, RedirectsAreFollowedUpToTheCountAndNoFurther) {
  server.route("/r3", Reply::redirect("/r2"));
  server.route("/r2", Reply::redirect("/r1"));
  server.route("/r1", Reply::redirect("/end", 301));
  server.route("/end", Reply::text("here"));
  server.route("/ftp", Reply::redirect("ftp://127.0.0.1/x"));

  auto r = get(server, "/r3");
  // From /r3 to /end there are three redirects, so 3 is just enough and the same request with 2
  // must fail. A 301 counts like a 302.
  r.max_redirects = 3;
  auto answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(text(answer->body), "here");
  // The reported address is that of the last hop, made absolute from the relative location.
  EXPECT_EQ(answer->url, "http://127.0.0.1:" + std::to_string(server.port()) + "/end");

  r.max_redirects = 2;
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::TooManyRedirects);
  EXPECT_EQ(answer.error().text, "too many redirects");

  // Zero means do not follow, not fail: the redirect itself is the answer, with its location left
  // as the server wrote it.
  r.max_redirects = 0;
  answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->head.status, 302u);
  EXPECT_EQ(answer->head.location, "/r2");

  // The count would allow this hop, so the failure is due to the scheme of the target.
  r = get(server, "/ftp");
  r.max_redirects = 3;
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Transport);
}

TEST_F(HttpTest, TheBodyCapIsCheckedAsBytesArrive) {
  Reply exact;
  exact.body = std::string(100000, 'a');
  // Chunked framing declares no length, so only counting the arriving bytes can find the excess.
  // With 4096 bytes a chunk, the body takes 24 full chunks and one of 1696; the longer body passes
  // the cap by a single byte in its last chunk.
  exact.framing = Reply::Framing::Chunked;
  exact.chunk_size = 4096;
  Reply over = exact;
  over.body.push_back('b');
  server.route("/exact", exact);
  server.route("/over", over);

  auto r = get(server, "/exact");
  r.body_cap = 100000;
  auto answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(answer->body.size(), 100000u);

  r = get(server, "/over");
  r.body_cap = 100000;
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::BodyTooBig);
}

TEST_F(HttpTest, ASinkTakesTheBodyInPlaceOfTheAnswerAndCanRefuseIt) {
  Reply big;
  // Two different halves make lost or swapped chunks visible when the text is compared.
  big.body = std::string(50000, 'a') + std::string(50000, 'b');
  big.framing = Reply::Framing::Chunked;
  big.chunk_size = 4096;
  server.route("/big", big);

  std::string taken;
  auto r = get(server, "/big");
  r.body_cap = 100000;
  // Returning true asks for more. The sink is called with pieces, so it has to append.
  r.body_sink = [&taken](std::span<const std::uint8_t> bytes) {
    taken.append(bytes.begin(), bytes.end());
    return true;
  };
  auto answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_TRUE(answer->body.empty());
  EXPECT_EQ(taken, big.body);

  // The cap still counts what the sink took.
  r.body_cap = 99999;
  // The request keeps its sink, which would otherwise append to the text of the first run.
  taken.clear();
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::BodyTooBig);

  // Without a cap, the failure below can only come from the sink's refusal.
  r.body_cap.reset();
  r.body_sink = [](std::span<const std::uint8_t>) { return false; };
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Transport);
  EXPECT_EQ(answer.error().text, "the body was not taken");
}

TEST_F(HttpTest, OnlyTheNamedSchemesAreUsed) {
  server.route("/plain", Reply::text("plain"));
  auto r = get(server, "/plain");
  r.protocols = "https";
  auto answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Transport);
  // The scheme is judged before anything is sent: the server saw no request at all.
  EXPECT_TRUE(server.targets().empty());
}

TEST_F(HttpTest, TheHeadCheckSeesOnlyTheFinalHeadAndCanStopBeforeTheBody) {
  Reply page = Reply::text("<html>");
  page.headers = {{"Content-Type", "text/html"}};
  server.route("/moved", Reply::redirect("/page"));
  server.route("/page", page);
  // Collects each head the check is shown. One entry proves that the redirect's own head was not
  // passed to it.
  std::vector<outside::Head> seen;
  auto r = get(server, "/moved");
  r.max_redirects = 1;
  r.head_check = [&seen](const outside::Head& h) {
    seen.push_back(h);
    return outside::Verdict::Stop;
  };
  auto answer = fetch(r);
  ASSERT_TRUE(answer) << answer.error().text;
  // Stopping is a success, not an error: the answer holds the head, an empty body and this flag.
  EXPECT_TRUE(answer->stopped);
  EXPECT_TRUE(answer->body.empty());
  EXPECT_EQ(answer->head.status, 200u);
  EXPECT_EQ(answer->head.content_type, "text/html");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], answer->head);
}

TEST_F(HttpTest, TheAddressRuleIsAskedForEveryDialAndEveryReuse) {
  server.route("/x", Reply::text("x"));
  auto refuse = [](const asio::ip::address& a) { return !is_loopback_one(a); };

  // A literal and a name that resolves to the refused address: no connection.
  auto r = get(server, "/x");
  r.dial_rule = refuse;
  auto answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Refused);

  r.url = "http://rebind.test:" + std::to_string(server.port()) + "/x";
  // Maps the made-up name to the loopback address without DNS. The name itself looks harmless to
  // the rule, which has to be asked about the address it leads to.
  r.resolve = {"rebind.test:" + std::to_string(server.port()) + ":127.0.0.1"};
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Refused);
  EXPECT_EQ(server.connections_opened(), 0u);

  // A connection some other request left open is judged again before reuse.
  ASSERT_TRUE(fetch(get(server, "/x")));
  // One connection is now open and may be kept for reuse. The next request must be refused all the
  // same, and the request count staying at 1 shows that it was not sent over that connection.
  ASSERT_EQ(server.connections_opened(), 1u);
  r = get(server, "/x");
  r.dial_rule = refuse;
  answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Refused);
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(HttpTest, WithoutProxyTheEnvironmentsProxyIsNeverDialled) {
  FakeUnit proxy;
  // A request through a proxy names the whole address and not just the path, so a fallback answers
  // it where a route for /x might not match.
  proxy.fallback([](const kit::Request&) { return Reply::text("from the proxy"); });
  server.route("/x", Reply::text("direct"));
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  ::setenv("http_proxy", proxy_url.c_str(), 1);
  ::setenv("HTTPS_PROXY", proxy_url.c_str(), 1);
  ::setenv("ALL_PROXY", proxy_url.c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");

  auto r = get(server, "/x");
  // The variables are set for this fetch too; only the flag makes it go direct.
  r.proxy = false;
  auto answer = fetch(r);
  // With the proxy allowed, the same request goes through it: the variables work.
  r.proxy = true;
  auto through_proxy = fetch(r);
  ::unsetenv("http_proxy");
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("ALL_PROXY");

  // The checks wait until the variables are unset: a failed ASSERT leaves the test at once and
  // would pass the proxy on to later tests in the same process.
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(text(answer->body), "direct");
  ASSERT_TRUE(through_proxy) << through_proxy.error().text;
  EXPECT_EQ(text(through_proxy->body), "from the proxy");
  // Two fetches but one connection, so the direct one never touched the proxy.
  EXPECT_EQ(proxy.connections_opened(), 1u);
}

TEST_F(HttpTest, TheTotalTimeOutEndsASilentServer) {
  server.route("/silent", Reply::silence());
  auto r = get(server, "/silent");
  // Replaces the ten seconds of the helper. The server takes the request and stays silent, so only
  // this limit can end the transfer.
  r.timeout = std::chrono::milliseconds(200);
  auto answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Timeout);
}

TEST_F(HttpTest, NoAnswerIsATransportError) {
  // Has to live until the fetch is over, as it stands for a port where nothing answers.
  kit::RefusingPort refusing;
  Request r;
  r.url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/x";
  auto answer = fetch(r);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Transport);
  EXPECT_FALSE(answer.error().text.empty());
}

TEST_F(HttpTest, TheAnswerComesBackOnTheCallersExecutor) {
  server.route("/x", Reply::text("x"));
  // The thread is noted before and after the co_await, because a transfer that finished on another
  // thread could resume its caller there. The lambda is a temporary, but run blocks within the
  // same expression, so its captures stay valid.
  auto on_caller = io.run([&]() -> asio::awaitable<bool> {
    const auto before = std::this_thread::get_id();
    auto answer = co_await http.fetch(get(server, "/x"));
    co_return answer.has_value() && std::this_thread::get_id() == before;
  }());
  EXPECT_TRUE(on_caller);
}

TEST_F(HttpTest, ManyTransfersRunAtOnce) {
  Reply slow = Reply::text("slow");
  slow.delay = std::chrono::milliseconds(300);
  server.route("/slow", slow);
  std::vector<std::future<outside::Result>> running;
  // All eight are started before the first is waited for; a get inside this loop would run them
  // one after another.
  for (int i = 0; i < 8; ++i) running.push_back(io.start(http.fetch(get(server, "/slow"))));
  for (auto& f : running) {
    auto answer = f.get();
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(text(answer->body), "slow");
  }
  EXPECT_EQ(server.request_count(), 8u);
}

TEST_F(HttpTest, StopEndsRunningTransfersAndRefusesNewOnes) {
  server.route("/silent", Reply::silence());
  auto running = io.start(http.fetch(get(server, "/silent")));
  // Waits until the request has reached the server, so that stop meets a transfer in flight and
  // not one that has yet to start.
  ASSERT_TRUE(kit::eventually([&] { return server.request_count() == 1; }));
  http.stop();
  auto answer = running.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Stopped);

  // Stopping is lasting: the same Http refuses later requests with the same kind of error.
  answer = fetch(get(server, "/silent"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, Error::Kind::Stopped);
}

}  // namespace
