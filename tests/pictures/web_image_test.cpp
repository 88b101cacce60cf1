// ctest-label: web
// web_image end to end inside the process: the command through the
// dispatcher, the outside-HTTP layer, and the kit picture server on
// 127.0.0.2, which these tests' settings count as public while 127.0.0.1
// stays private. Names resolve through overrides only, never a real resolver.
#include "commands/web_image.hpp"

#include <cstdlib>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include "commands/dispatch.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"
#include "kit/picture_server.hpp"
#include "logging/log.hpp"
#include "outside/http.hpp"
#include "pictures/web_image.hpp"

namespace {

using commands::Reply;

// What one call must end in. The flag decides which of the two texts expect() looks at; the other
// stays empty.
struct Outcome {
  bool loaded = false;
  std::string bytes;    // when loaded
  std::string message;  // when refused
};

// A body of the given length made of one letter, for the case at the size limit, where the length
// matters and the contents don't.
Outcome picture(std::size_t size) { return {true, std::string(size, 'p'), {}}; }
Outcome png() { return {true, std::string(kit::PNG_BYTES), {}}; }
Outcome refused(std::string message) { return {false, {}, std::move(message)}; }

// The exact texts the page is shown. expect() pastes them into JSON without escaping, so a text
// added here must hold no double quote or backslash.
const char* const NOT_PUBLIC = "That isn't a web address Dorvane will load a picture from.";
const char* const UNREACHABLE = "The picture couldn't be loaded.";
const char* const NOT_AN_IMAGE = "That address isn't a picture.";
const char* const TOO_BIG = "The picture is too big.";

// Two servers on two loopback addresses, one counted as public and one not, so a test can tell
// "loaded", "refused" and "reached the private side" apart without leaving the machine.
class WebImageTest : public ::testing::Test {
 protected:
  // The picture server is given URLs that hold the private server's port, so the private server
  // has to be up first. The order of the members below sees to that, not the order written here.
  WebImageTest()
      : pictures({.host = "127.0.0.2",
                  .tls = true,
                  .private_url = "http://127.0.0.1:" + std::to_string(private_server.port()) + "/x",
                  .name_url = "http://rebind.test:" + std::to_string(private_server.port()) + "/x"}) {
    // Answers whatever is asked, so a request that slipped through would get a reply instead of
    // looking like a dead address.
    private_server.fallback([](const kit::Request&) { return kit::Reply::text("private"); });
    settings.timeout = std::chrono::seconds(10);
    settings.ca_file = kit::test_ca().ca_file.string();
    settings.also_public = {boost::asio::ip::make_address("127.0.0.2")};
    // Entries read "host:port:address" and hold for that port only. rebind.test is a
    // harmless-looking name that leads to the private server, so it passes the reading of the URL
    // and has to be caught when dialling.
    settings.resolve = {"pics.test:" + std::to_string(pictures.tls_port()) + ":127.0.0.2",
                        "rebind.test:" + std::to_string(private_server.port()) + ":127.0.0.1"};
  }

  // Sends one command and blocks until its reply is there. The settings are copied into a new
  // context on each call, so a test changes them by assigning to the member before calling.
  Reply call(const std::string& url) {
    commands::Context context{.executor = io.executor(),
                              .outside = http,
                              .pictures = std::make_shared<const web_images::Settings>(settings)};
    std::promise<Reply> promise;
    json::Value args = json::Value::object();
    args["url"] = url;
    commands::dispatch_or_reject(context, "web_image", std::move(args),
                                 [&promise](Reply r) { promise.set_value(std::move(r)); });
    // The callback holds the promise by reference. Waiting here keeps the promise alive until the
    // reply has been set; returning earlier would leave the callback with a dangling reference.
    return promise.get_future().get();
  }

  // The page's reply and the log lines of one call, against what they must be.
  void expect(const std::string& url, const Outcome& want) {
    // Has to exist before the call, or the line the command logs would be missed. The ASSERTs
    // below leave only this function, so the calling test goes on with its next case.
    logging::Capture log;
    const Reply r = call(url);
    if (want.loaded) {
      ASSERT_EQ(r.kind, Reply::Kind::Bytes) << url << ": " << json::dump(r.value);
      // Compared as a plain truth value, so a mismatch prints the URL and not two whole pictures.
      EXPECT_TRUE(std::string(r.bytes.begin(), r.bytes.end()) == want.bytes) << url;
      EXPECT_TRUE(log.lines("dorvane_lib::commands").empty()) << url;
      return;
    }
    ASSERT_EQ(r.kind, Reply::Kind::Rejection) << url;
    // Every refusal carries the same code, "invalid"; only the message tells them apart. The whole
    // text is compared, so an added field fails as well.
    EXPECT_EQ(json::dump(r.value), R"({"code":"invalid","message":")" + want.message + R"("})") << url;
    // Exactly one line, at Info level, with the message alone: the refused URL must not show up in
    // it.
    EXPECT_EQ(log.lines("dorvane_lib::commands"),
              (std::vector<logging::Line>{{logging::Level::Info, "dorvane_lib::commands",
                                           "A picture wasn't loaded: " + want.message}}))
        << url;
  }

  // Declared ahead of the picture server because members are built in this order and the picture
  // server's options read this one's port.
  kit::FakeUnit private_server;  // 127.0.0.1: never to be reached
  kit::PictureServer pictures;
  kit::IoThread io;
  std::shared_ptr<outside::Http> http = std::make_shared<outside::Http>();
  web_images::Settings settings;
};

TEST_F(WebImageTest, PicturesLoadByteForByteAndOtherAnswersAreRefused) {
  struct Case {
    const char* target;
    Outcome want;
  };
  // The limits are held from both sides: a body of exactly PICTURE_LIMIT bytes loads, and a chain
  // of four redirects is followed while a fifth ends it. A 404 has a message of its own with the
  // status in it, unlike the other failures to load.
  const Case cases[] = {
      {"/a.png", png()},
      {"/octet", png()},
      {"/none", png()},
      {"/page", refused(NOT_AN_IMAGE)},
      {"/capital", refused(NOT_AN_IMAGE)},
      {"/json", refused(NOT_AN_IMAGE)},
      {"/missing", refused("The picture couldn't be loaded (HTTP 404).")},
      {"/exact", picture(kit::PICTURE_LIMIT)},
      {"/chunked-too-big", refused(TOO_BIG)},
      {"/redirect/4", png()},
      {"/redirect/5", refused(UNREACHABLE)},
  };
  for (const auto& c : cases) expect(pictures.url(c.target), c.want);
}

TEST_F(WebImageTest, TheRequestCarriesOnlyThePictureClientsHeaders) {
  expect(pictures.url("/a.png"), png());
  const auto sent = pictures.server().requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/a.png");
  EXPECT_EQ(sent.header("User-Agent"), "Dorvane/1.0.0-beta.5 ( https://dorvane.app )");
  EXPECT_EQ(sent.header("Accept-Encoding"), std::nullopt);
  std::vector<std::string> names;
  for (const auto& [name, value] : sent.headers) names.push_back(name);
  // Comparing the whole list pins the order too and rules out any further header, such as a cookie
  // or a referrer. Accept is checked by name only.
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent", "Accept"}));
}

TEST_F(WebImageTest, ADeclaredOversizeIsRefusedWithoutWaitingForTheBody) {
  // The route declares one byte too many and sends no body: waiting for it
  // would run into the time-out and answer Unreachable instead.
  settings.timeout = std::chrono::seconds(30);
  const auto started = std::chrono::steady_clock::now();
  expect(pictures.url("/declared-too-big"), refused(TOO_BIG));
  // The bound lies well under the 30 seconds set above, so a reply that came from the time-out
  // can't pass, while a slow machine still has room.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(WebImageTest, PrivatePlacesAreNeverDialled) {
  const std::string p = std::to_string(private_server.port());
  struct Case {
    std::string url;
    Outcome want;
  };
  // The message shows where a case was caught. An address written in the URL is judged before
  // anything is sent and gives NOT_PUBLIC; one that turns up later, through a name or a redirect,
  // gives UNREACHABLE.
  const Case cases[] = {
      {"http://127.0.0.1:" + p + "/x", refused(NOT_PUBLIC)},
      {"http://2130706433:" + p + "/x", refused(NOT_PUBLIC)},
      {"http://0x7f.1:" + p + "/x", refused(NOT_PUBLIC)},
      {"http://[::ffff:127.0.0.1]:" + p + "/x", refused(NOT_PUBLIC)},
      {"ftp://127.0.0.2/x", refused(NOT_PUBLIC)},
      {"not a url", refused(NOT_PUBLIC)},
      // A name that resolves to a private address is no answer, not a refusal.
      {"http://rebind.test:" + p + "/x", refused(UNREACHABLE)},
      {pictures.url("/to-private"), refused(UNREACHABLE)},
      {pictures.url("/to-name"), refused(UNREACHABLE)},
  };
  for (const auto& c : cases) expect(c.url, c.want);
  // The messages alone don't prove that nothing was dialled. This count does, for all the cases
  // together.
  EXPECT_EQ(private_server.connections_opened(), 0u);
}

// Every Location is read and judged like the first address. The overrides
// send the names a looser reader would look up ("127.0.0.1." as a name, say)
// to the picture server, so a hop that was followed would load the picture.
TEST_F(WebImageTest, RedirectsAreReadAndJudgedLikeTheFirstAddress) {
  const std::string pp = std::to_string(pictures.port());
  const std::string p = std::to_string(private_server.port());
  // The overrides hold for the picture server's port, so the cases with that port would load if
  // followed. Those with the private server's port are watched by its connection count at the end.
  for (const char* name : {"127.0.0.1.", "127.0.0.1", "127.1.", "127.1", "2130706433.", "2130706433",
                           "xn--evil-v4.test"})
    settings.resolve.push_back(std::string(name) + ":" + pp + ":127.0.0.2");
  struct Case {
    std::string location;
    Outcome want;
  };
  // "../../a.png" can't climb above the root and ends at "/a.png". "http:a.png" has the base's
  // scheme and no slashes, so it is read as relative, and backslashes count as slashes.
  const Case cases[] = {
      {"http://127.0.0.1.:" + pp + "/a.png", refused(UNREACHABLE)},
      {"http://127.1.:" + pp + "/a.png", refused(UNREACHABLE)},
      {"http://2130706433.:" + pp + "/a.png", refused(UNREACHABLE)},
      {"http://[::ffff:7f00:1]:" + p + "/x", refused(UNREACHABLE)},
      {"//127.0.0.1:" + p + "/x", refused(UNREACHABLE)},
      {"\\\\127.0.0.1:" + p + "\\x", refused(UNREACHABLE)},
      {"ftp://127.0.0.2/a.png", refused(UNREACHABLE)},
      {"http://xn--evil-v4.test:" + pp + "/a.png", refused(UNREACHABLE)},
      // Relative targets resolve against the address that sent them.
      {"a.png", png()},
      {"../../a.png", png()},
      {"http:a.png", png()},
      {"\\\\127.0.0.2:" + pp + "\\a.png", png()},
  };
  for (const auto& c : cases) {
    // The log is emptied and "/hop" set anew for each case, so the targets read below belong to
    // this case alone.
    pictures.server().clear_log();
    pictures.server().route("/hop", kit::Reply::redirect(c.location));
    expect(pictures.url("/hop"), c.want);
    const std::vector<std::string> hop{"/hop"}, followed{"/hop", "/a.png"};
    // A refused Location must leave "/hop" as the only request. The message can't show that, since
    // a hop that was followed and then failed would read the same.
    EXPECT_EQ(pictures.server().targets(), c.want.loaded ? followed : hop) << c.location;
  }
  EXPECT_EQ(private_server.connections_opened(), 0u);
}

// Forms that name a public host in the URL standard's reading even though a
// private address appears in them: the picture loads from the public host.
TEST_F(WebImageTest, TheHostIsTheOneTheUrlStandardReads) {
  const std::string pp = std::to_string(pictures.port());
  const std::string p = std::to_string(private_server.port());
  // The xn-- name is given a working address on purpose: its refusal then comes from reading the
  // URL and not from a failed lookup.
  for (const char* name : {"pics.test", "xn--evil-v4.test"})
    settings.resolve.push_back(std::string(name) + ":" + pp + ":127.0.0.2");
  kit::Reply picture;
  picture.headers = {{"Content-Type", "image/png"}};
  picture.body = std::string(kit::PNG_BYTES);
  pictures.server().route("/@127.0.0.1:" + p + "/a.png", picture);
  struct Case {
    std::string url;
    Outcome want;
  };
  // What stands before the last "@" is user and password, so the host is what follows it; the case
  // with the two addresses swapped is refused. Full-width letters and the ideographic full stop
  // are mapped to "pics" and "." before the lookup.
  const Case cases[] = {
      {"http://127.0.0.2:" + pp + "\\@127.0.0.1:" + p + "/a.png", png()},
      {"http://[::1]:" + p + "@127.0.0.2:" + pp + "/a.png", png()},
      {"http://127.0.0.1:" + p + "@127.0.0.2:" + pp + "/a.png", png()},
      {"http:127.0.0.2:" + pp + "/a.png", png()},
      {"http:\\\\127.0.0.2:" + pp + "\\a.png", png()},
      {"http://\uFF50\uFF49\uFF43\uFF53.test:" + pp + "/a.png", png()},
      {"http://pics\u3002test:" + pp + "/a.png", png()},
      {"http://127.0.0.2:" + pp + "@127.0.0.1:" + p + "/x", refused(NOT_PUBLIC)},
      {"http://xn--evil-v4.test:" + pp + "/a.png", refused(NOT_PUBLIC)},
  };
  for (const auto& c : cases) expect(c.url, c.want);
  EXPECT_EQ(private_server.connections_opened(), 0u);
}

TEST_F(WebImageTest, HttpsLoadsUnderItsCaAndFailsWithoutIt) {
  expect(pictures.tls_url("/a.png"), png());
  EXPECT_EQ(pictures.tls_connections(), 1u);
  // Both calls go through the same Http object, so this also shows that the CA accepted for the
  // first isn't kept for the second.
  settings.ca_file.clear();
  expect(pictures.tls_url("/a.png"), refused(UNREACHABLE));
}

TEST_F(WebImageTest, TheEnvironmentsProxyIsNeverUsed) {
  kit::FakeUnit proxy;
  const std::string proxy_url = "http://127.0.0.2:" + std::to_string(proxy.port());
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    ::setenv(name, proxy_url.c_str(), 1);
  expect(pictures.url("/a.png"), png());
  expect(pictures.tls_url("/a.png"), png());
  // The environment belongs to the whole process, so the variables are removed for the tests that
  // run after this one. A failed ASSERT in expect() returns only from there and doesn't skip this.
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    ::unsetenv(name);
  EXPECT_EQ(proxy.connections_opened(), 0u);
}

TEST_F(WebImageTest, ASilentServerRunsIntoTheTimeOut) {
  pictures.server().route("/silent", kit::Reply::silence());
  // Replaces the fixture's 10 seconds, which this test would otherwise wait out in full.
  settings.timeout = std::chrono::milliseconds(300);
  expect(pictures.url("/silent"), refused(UNREACHABLE));
}

// Why a chain stopped, as the log's debugging form shows it.
TEST_F(WebImageTest, ARefusedOrAFifthRedirectIsUnreachableForItsReason) {
  pictures.server().route("/hop", kit::Reply::redirect("http://127.0.0.1./x"));
  // Calls load() directly, past the dispatcher, because the page gets the same message for both
  // reasons and only the error's debugging form tells them apart.
  auto why = [&](const std::string& url) {
    auto loaded = boost::asio::co_spawn(io.executor(), web_images::load(*http, url, settings),
                                        boost::asio::use_future)
                      .get();
    return loaded ? std::string("loaded") : loaded.error().debug();
  };
  // The reason is wrapped: the same address given as the first URL would be a plain NotPublic, but
  // behind a redirect it is Unreachable with NotPublic inside.
  EXPECT_EQ(why(pictures.url("/hop")), "Unreachable(NotPublic)");
  EXPECT_EQ(why(pictures.url("/redirect/5")), "Unreachable(too many redirects)");
  EXPECT_EQ(why(pictures.url("/redirect/4")), "loaded");
}

TEST_F(WebImageTest, RedirectsShareTheOneTimeOut) {
  kit::Reply slow_hop = kit::Reply::redirect("/slow-picture");
  slow_hop.delay = std::chrono::milliseconds(300);
  kit::Reply slow_picture;
  slow_picture.headers = {{"Content-Type", "image/png"}};
  slow_picture.body = std::string(kit::PNG_BYTES);
  slow_picture.delay = std::chrono::milliseconds(300);
  pictures.server().route("/slow-hop", slow_hop);
  pictures.server().route("/slow-picture", slow_picture);
  // Each step takes 300 ms and would fit into 450 ms by itself; together they need 600 ms. A
  // time-out that started afresh at each redirect would let the picture load.
  settings.timeout = std::chrono::milliseconds(450);
  expect(pictures.url("/slow-hop"), refused(UNREACHABLE));
}

TEST_F(WebImageTest, WithoutTheOutsideLayerNothingIsLoaded) {
  // The context then carries a null pointer as its outside layer. The command must still answer,
  // with the ordinary message, and not fail on the pointer.
  http = nullptr;
  expect(pictures.url("/a.png"), refused(UNREACHABLE));
  EXPECT_EQ(pictures.server().connections_opened(), 0u);
}

TEST(WebImageError, MessagesAndDebuggingForms) {
  using web_images::WebImageError;
  // The debugging form keeps the cause, here "timed out", for the log. The messages checked below
  // show the page the HTTP status but leave that cause out.
  const std::pair<WebImageError, const char*> cases[] = {
      {WebImageError::not_public(), "NotPublic"},
      {WebImageError::unreachable({outside::Error::Kind::Timeout, "timed out"}), "Unreachable(timed out)"},
      {WebImageError::http(503), "Http(503)"},
      {WebImageError::not_an_image(), "NotAnImage"},
      {WebImageError::too_big(), "TooBig"},
  };
  for (const auto& [e, debug] : cases) EXPECT_EQ(e.debug(), debug);
  EXPECT_EQ(WebImageError::http(503).message(), "The picture couldn't be loaded (HTTP 503).");
  EXPECT_EQ(WebImageError::unreachable({outside::Error::Kind::Timeout, "timed out"}).message(), UNREACHABLE);
}

}  // namespace
