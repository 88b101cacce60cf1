// ctest-label: discovery
#include "helix/discovery/hello.hpp"
#include "text/unicode.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "kit/hello_responder.hpp"

namespace {

namespace asio = boost::asio;
using helix::discovery::Heard;
using helix::discovery::hello;
using kit::HelloResponder;
using namespace std::chrono_literals;

struct HelloRun {
  std::vector<Heard> heard;
  std::chrono::milliseconds took;
};

// The coroutine runs on this thread inside io.run(), which returns once the context has no work
// left, so f.get() does not wait and only hands over the result or rethrows. `took` therefore
// covers everything hello left pending, not just the moment it returned.
HelloRun run_hello(std::vector<asio::ip::udp::endpoint> targets) {
  asio::io_context io;
  const auto start = std::chrono::steady_clock::now();
  auto f = asio::co_spawn(io, hello(std::move(targets)), asio::use_future);
  io.run();
  return {f.get(), std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)};
}

TEST(Hello, NoTargetsReturnsAtOnce) {
  const HelloRun r = run_hello({});
  EXPECT_TRUE(r.heard.empty());
  EXPECT_LT(r.took, 50ms);
}

TEST(Hello, CollectionWindowFollowsTheFirstAnswer) {
  struct Case {
    std::chrono::milliseconds first;  // when the unit answers
    std::chrono::milliseconds ends;   // when hello returns
  };
  // All three ends fit 300 ms after the later of the first answer and the second Hello at 250 ms,
  // cut off at 800 ms: 250 + 300 = 550, 400 + 300 = 700, and 600 + 300 = 900 becomes 800.
  const Case cases[] = {{100ms, 550ms}, {400ms, 700ms}, {600ms, 800ms}};
  for (const auto& c : cases) {
    HelloResponder unit({.delay = c.first});
    const HelloRun r = run_hello({unit.endpoint()});
    ASSERT_EQ(r.heard.size(), 1u) << c.first.count();
    EXPECT_GE(r.took, c.ends - 5ms) << c.first.count();
    EXPECT_LT(r.took, c.ends + 120ms) << c.first.count();
    // The second Hello at 250 ms reaches the unit too.
    EXPECT_EQ(unit.hellos_received(), 2) << c.first.count();
  }
}

TEST(Hello, SilenceLastsTheWholeWindow) {
  // A reply that is not a unit's must not shorten the wait. The match is case-sensitive, so this
  // one arrives and the full 800 ms still pass.
  HelloResponder quiet({.answer = "viroziv, but in lower case"});
  const HelloRun r = run_hello({quiet.endpoint()});
  EXPECT_TRUE(r.heard.empty());
  EXPECT_GE(r.took, 795ms);
  EXPECT_LT(r.took, 920ms);
}

TEST(Hello, OneEntryPerSenderSortedByAddress) {
  HelloResponder high({.answer = "  Viroziv B-series\r\n", .copies = 3}, "127.0.0.9");
  // Answers 50 ms after the high unit yet must come first, so order of arrival cannot pass for
  // order by address.
  HelloResponder low({.answer = "Viroziv Helix", .delay = 50ms}, "127.0.0.3");
  HelloResponder other({.answer = "a printer"}, "127.0.0.5");
  // The high unit is named twice: still one entry, its first answer.
  const HelloRun r = run_hello({high.endpoint(), other.endpoint(), low.endpoint(), high.endpoint()});
  const std::vector<Heard> expected{
      {"Viroziv Helix", asio::ip::make_address_v4("127.0.0.3")},
      {"Viroziv B-series", asio::ip::make_address_v4("127.0.0.9")},
  };
  EXPECT_EQ(r.heard, expected);
}

TEST(HeardText, TrimsDecodesAndCutsAtCharacters) {
  using helix::discovery::heard_text;
  EXPECT_EQ(heard_text(" \tViroziv\n"), "Viroziv");
  EXPECT_EQ(heard_text("Viroziv \xff"), "Viroziv \xef\xbf\xbd");
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "\xc3\xa9";  // é, two bytes each
  const std::string cut = heard_text("Viroziv " + long_text);
  EXPECT_EQ(text::code_point_count(cut), 120u);
  // The cut counts characters, not bytes: "Viroziv " takes 8 of the 120, which leaves 112 of two
  // bytes each, 232 bytes in all.
  EXPECT_EQ(cut.size(), 8u + 112u * 2u);
  EXPECT_FALSE(helix::discovery::is_unit_answer("VIROZIV"));
  EXPECT_TRUE(helix::discovery::is_unit_answer("xViroziv"));
}

}  // namespace
