// ctest-label: discovery
// The status probe of one address, against fake units on loopback.
#include "helix/discovery/ask.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "helix/client/helix_client.hpp"
#include "kit/fake_unit.hpp"
#include "kit/io_thread.hpp"

namespace {

using helix::client::HelixClient;
using helix::discovery::Answer;
using helix::discovery::AskTiming;
using helix::discovery::ask;
using helix::model::DeviceAddr;
using helix::model::Family;
using kit::FakeUnit;
using kit::Reply;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr AskTiming SHORT{.timeout = 150ms, .pause = 60ms};

TEST(Ask, AnswersFromWhatTheAddressSays) {
  enum class Expect { Found, NotAUnit, NoAnswer };
  struct Case {
    const char* name;
    std::function<void(FakeUnit&)> setup;
    Expect expect;
    std::size_t status_requests;      // "/getStatus" requests: one per attempt
    helix::discovery::Duration at_least;
  };
  const Case cases[] = {
      {"a Helix", [](FakeUnit&) {}, Expect::Found, 1, 0ms},
      {"a B-series unit", [](FakeUnit& u) { u.be_b_series(); }, Expect::Found, 1, 0ms},
      // 404 everywhere: something is there, so no second attempt.
      {"a web server", [](FakeUnit& u) { u.be_web_server(); }, Expect::NotAUnit, 1, 0ms},
      {"junk bytes",
       [](FakeUnit& u) {
         Reply junk;
         junk.raw = "SSH-2.0-x\r\n";
         junk.close = true;
         u.route("/getStatus", junk);
         u.fallback([junk](const kit::Request&) { return junk; });
       },
       // The client takes a reply it cannot read as HTTP for a lost
       // connection, so this counts as no answer.
       Expect::NoAnswer, 2, SHORT.pause},
      // Silent twice: two attempts with the pause between them.
      {"silence", [](FakeUnit& u) { u.route("/getStatus", Reply::silence()); }, Expect::NoAnswer, 2,
       SHORT.timeout + SHORT.pause + SHORT.timeout},
      // Silent once, then a status: the second attempt finds it.
      {"silence, then a status",
       [](FakeUnit& u) {
         u.route_sequence("/getStatus",
                          {Reply::silence(), Reply::json(FakeUnit::default_status())});
       },
       Expect::Found, 2, SHORT.timeout + SHORT.pause},
  };
  kit::IoThread io;
  HelixClient client(io.executor());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUnit unit;
    c.setup(unit);
    const auto start = Clock::now();
    const Answer a = io.run(ask(client, unit.addr(), SHORT));
    const auto took = Clock::now() - start;
    switch (c.expect) {
      case Expect::Found:
        ASSERT_TRUE(a.is<Answer::Found>()) << debug(a);
        EXPECT_EQ(a.candidate()->device, unit.addr());
        EXPECT_EQ(a.candidate()->status.family,
                  unit.cgi().empty() ? Family::helix : Family::bSeries);
        break;
      case Expect::NotAUnit: EXPECT_TRUE(a.is<Answer::NotAUnit>()) << debug(a); break;
      case Expect::NoAnswer: EXPECT_TRUE(a.is<Answer::NoAnswer>()) << debug(a); break;
    }
    std::size_t status_requests = 0;
    for (const auto& t : unit.targets()) status_requests += t == "/getStatus";
    EXPECT_EQ(status_requests, c.status_requests);
    EXPECT_GE(took, c.at_least);
  }
}

TEST(Ask, RefusedTwiceIsNoAnswerAfterThePause) {
  kit::RefusingPort closed;
  kit::IoThread io;
  HelixClient client(io.executor());
  const auto start = Clock::now();
  const Answer a = io.run(ask(client, closed.addr(), SHORT));
  EXPECT_TRUE(a.is<Answer::NoAnswer>()) << debug(a);
  // Refused at once both times, so only the pause shows the second attempt.
  EXPECT_GE(Clock::now() - start, SHORT.pause);
}

}  // namespace
