// ctest-label: discovery
// Hello plus asks, and the whole search, on plans written out here with
// loopback targets and a scripted connector; nothing here plans or touches
// the machine's own networks.
#include "helix/discovery/find_units.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "helix/client/helix_client.hpp"
#include "kit/fake_unit.hpp"
#include "kit/hello_responder.hpp"
#include "kit/io_thread.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::make_address_v4;
using asio::ip::tcp;
using asio::ip::udp;
using helix::client::HelixClient;
using helix::discovery::Candidate;
using helix::discovery::Connector;
using helix::discovery::Duration;
using helix::discovery::Hint;
using helix::discovery::Plan;
using helix::discovery::Reach;
using helix::discovery::SearchResult;
using helix::discovery::Settings;
using helix::discovery::discover;
using helix::discovery::find_units;
using kit::FakeUnit;
using kit::HelloResponder;
using logging::Level;
using logging::Line;
using namespace std::chrono_literals;

// The log target of the code under test; captured lines are filtered by it, so lines from
// elsewhere do not disturb the comparisons.
constexpr std::string_view TARGET = "dorvane_lib::helix::discovery";

// A shorter Hello window, and loopback senders allowed: the test seam for
// what the program does only with private senders.
Settings on_loopback() {
  Settings s;
  s.hello = {.first_wait = 300ms, .resend_at = 100ms, .after_first = 100ms};
  s.ask = {.timeout = 1s, .pause = 50ms};
  // Replaces the default rule, which turns loopback senders away; without this the fake units
  // would be heard but never asked.
  s.may_ask = [](const asio::ip::address_v4&) { return true; };
  return s;
}

// Records every probe connection; the outcome comes from the script, and
// Connected ones are then asked by HTTP for real.
class Scripted {
 public:
  using Script = std::function<Reach(const tcp::endpoint&, Duration)>;
  explicit Scripted(Script script) : script_(std::move(script)) {}
  // The returned function holds this, so the Scripted object must outlive the search that uses it.
  Connector connector() {
    return [this](tcp::endpoint to, Duration timeout) { return connect(to, timeout); };
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the lock.
  std::vector<std::pair<tcp::endpoint, Duration>> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // The arguments are taken by value because a coroutine may run after the caller's own variables
  // are gone.
  asio::awaitable<Reach> connect(tcp::endpoint to, Duration timeout) {
    {
      // The inner block releases the lock before the script runs, so a script is never called with
      // the mutex held.
      std::lock_guard lock(mutex_);
      calls_.emplace_back(to, timeout);
    }
    co_return script_(to, timeout);
  }
  Script script_;
  mutable std::mutex mutex_;
  std::vector<std::pair<tcp::endpoint, Duration>> calls_;
};

tcp::endpoint at(const char* host, std::uint16_t port = 80) { return {make_address_v4(host), port}; }

// Both ends are included: 1 to 3 gives three endpoints. A last below first gives an empty list,
// which is how a test asks for no far hosts.
std::vector<tcp::endpoint> hosts(const char* prefix, int first, int last, std::uint16_t port = 80) {
  std::vector<tcp::endpoint> out;
  for (int i = first; i <= last; ++i) out.push_back(at((std::string(prefix) + std::to_string(i)).c_str(), port));
  return out;
}

// Reduces candidates to "host:port" text, in the order found, so that a failed comparison is
// readable.
std::vector<std::string> devices(const std::vector<Candidate>& found) {
  std::vector<std::string> out;
  for (const auto& c : found) out.push_back(c.device.fmt());
  return out;
}

class Search : public ::testing::Test {
 protected:
  kit::IoThread io;
  // Built from io's executor, so io has to stay declared above it.
  HelixClient client{io.executor()};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> notes;
  std::mutex notes_mutex;

  helix::discovery::Progress progress() {
    return [this](std::uint64_t done, std::uint64_t total) {
      // Progress can be reported from a thread other than the test's, hence the lock around the
      // list.
      std::lock_guard lock(notes_mutex);
      notes.emplace_back(done, total);
    };
  }
  SearchResult search(Plan plan, Settings settings) {
    // Blocks until the search has ended, which keeps a test's local Scripted alive for as long as
    // the connector needs it.
    return io.run(find_units(std::move(plan), client, progress(), std::move(settings)));
  }
};

// --- discover ---

TEST_F(Search, DiscoverAsksEveryAnswerAndLogsWhatItHeard) {
  FakeUnit helix({.host = "127.0.0.5"});
  // Shares the first unit's port because discover asks each sender on one given port; the
  // different loopback addresses keep the two listeners apart.
  FakeUnit web({.host = "127.0.0.6", .port = helix.port()});
  web.be_web_server();
  HelloResponder first({.answer = "Viroziv Helix"}, "127.0.0.5");
  // Expected in the log with the outer whitespace and line end trimmed, and with the inner tab,
  // quotes and backslash escaped, so an answer stays on one line.
  HelloResponder second({.answer = "  Viroziv\t\"Den\" \\ B\r\n"}, "127.0.0.6");
  HelloResponder printer({.answer = "a printer"}, "127.0.0.7");

  logging::Capture capture;
  const auto found = io.run(discover(client, {first.endpoint(), second.endpoint(), printer.endpoint()},
                                     helix.port(), on_loopback()));
  EXPECT_EQ(devices(found), std::vector<std::string>{"127.0.0.5:" + std::to_string(helix.port())});
  // The printer's text is not recognised as a unit's, so it is neither logged nor counted. The web
  // server does count as having answered Hello, but its status request fails, hence two answered
  // and one confirmed.
  const std::vector<Line> expected = {
      {Level::Info, std::string(TARGET), "127.0.0.5 answered Hello: \"Viroziv Helix\""},
      {Level::Info, std::string(TARGET), "127.0.0.6 answered Hello: \"Viroziv\\t\\\"Den\\\" \\\\ B\""},
      {Level::Info, std::string(TARGET), "2 unit(s) answered Hello; 1 confirmed."},
  };
  EXPECT_EQ(capture.lines(TARGET), expected);
  ASSERT_FALSE(web.targets().empty());
  EXPECT_EQ(web.targets().front(), "/getStatus");
}

TEST_F(Search, DiscoverAsksOnlyPrivateSenders) {
  // The program's own rule: loopback is no private network, so the answer is
  // logged and counted but the unit behind it is never sent a request.
  FakeUnit unit;
  HelloResponder answering({.answer = "Viroziv Helix"});
  Settings s;
  // Only the Hello timings are borrowed; may_ask keeps its default, which is what this test is
  // about.
  s.hello = on_loopback().hello;
  logging::Capture capture;
  const auto found = io.run(discover(client, {answering.endpoint()}, unit.port(), s));
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(unit.request_count(), 0u);
  // Not even a connection without a request is made.
  EXPECT_EQ(unit.connections_opened(), 0u);
  const std::vector<Line> expected = {
      {Level::Info, std::string(TARGET), "127.0.0.1 answered Hello: \"Viroziv Helix\""},
      {Level::Debug, std::string(TARGET), "127.0.0.1 is not on a private network; it is not asked."},
      {Level::Info, std::string(TARGET), "1 unit(s) answered Hello; 0 confirmed."},
  };
  EXPECT_EQ(capture.lines(TARGET), expected);
}

TEST_F(Search, DiscoverWithNoAnswerLogsNothing) {
  // It does answer, but with a text that is not a unit's, so the result is the same as silence: no
  // summary line with a zero either.
  HelloResponder quiet({.answer = "no unit here"});
  logging::Capture capture;
  EXPECT_TRUE(io.run(discover(client, {quiet.endpoint()}, 80, on_loopback())).empty());
  EXPECT_TRUE(capture.lines(TARGET).empty());
}

// --- find_units ---

TEST_F(Search, EmptyPlanIsOfflineAndSendsNothing) {
  HelloResponder listening({});
  Scripted scripted([](const tcp::endpoint&, Duration) { return Reach::Refused; });
  Plan plan;
  // A plan with neither near nor far hosts counts as empty even though it has a broadcast target
  // and a network; the responder is there to show that no Hello goes out.
  plan.broadcasts = {listening.endpoint()};
  plan.networks = {"10.9.9.0/24"};
  plan.port = 80;
  Settings s = on_loopback();
  s.connect = scripted.connector();
  const SearchResult r = search(plan, s);
  EXPECT_TRUE(r.units.empty());
  EXPECT_EQ(r.hint, Hint::Offline);
  EXPECT_EQ(listening.hellos_received(), 0);
  EXPECT_TRUE(scripted.calls().empty());
  // Progress is not reported at all, not even as zero of zero.
  EXPECT_TRUE(notes.empty());
}

TEST_F(Search, HintWhenNothingIsFound) {
  struct Case {
    const char* name;
    int near;
    int far;
    // The outcome of the address with this last byte under this time-out.
    std::function<Reach(unsigned last_byte, Duration)> reach;
    std::optional<Hint> hint;
  };
  const auto all_unreachable = [](unsigned, Duration) { return Reach::Unreachable; };
  // The denied hint needs enough hosts and a uniform result: three unreachable are too few, while
  // two near and two far add up to four and suffice. A single refusal or time-out among ten is
  // enough to withhold it.
  const Case cases[] = {
      {"ten unreachable", 10, 0, all_unreachable, Hint::LocalNetworkDenied},
      {"three unreachable", 3, 0, all_unreachable, std::nullopt},
      {"one time-out among them", 10, 0,
       [](unsigned b, Duration) { return b == 4 ? Reach::NoAnswer : Reach::Unreachable; }, std::nullopt},
      // Its second chance is unreachable, but sweep 2 does not count.
      {"unreachable only on the second chance", 10, 0,
       [](unsigned b, Duration t) {
         return b == 4 && t != helix::discovery::RETRY_CONNECT ? Reach::NoAnswer : Reach::Unreachable;
       },
       std::nullopt},
      {"one refused among them", 10, 0,
       [](unsigned b, Duration) { return b == 4 ? Reach::Refused : Reach::Unreachable; }, std::nullopt},
      {"near and far together", 2, 2, all_unreachable, Hint::LocalNetworkDenied},
      {"all timing out", 10, 0, [](unsigned, Duration) { return Reach::NoAnswer; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted scripted([&](const tcp::endpoint& to, Duration t) {
      return c.reach(to.address().to_v4().to_uint() & 0xFF, t);
    });
    Plan plan;
    plan.near = hosts("127.0.1.", 1, c.near);
    plan.far = hosts("127.0.2.", 1, c.far);
    plan.port = 80;
    Settings s = on_loopback();
    s.connect = scripted.connector();
    const SearchResult r = search(plan, s);
    EXPECT_TRUE(r.units.empty());
    EXPECT_EQ(r.hint, c.hint);
  }
}

TEST_F(Search, SweepsInTurnWithTheirOwnTimeOutsAndProgress) {
  // Nothing answers: the near list, its one time-out again, then the far list.
  Scripted scripted([](const tcp::endpoint& to, Duration) {
    // The one host that times out is the only one due a second chance; a refusal is final.
    return to == at("127.0.1.2") ? Reach::NoAnswer : Reach::Refused;
  });
  Plan plan;
  plan.near = hosts("127.0.1.", 1, 3);
  plan.far = hosts("127.0.2.", 1, 2);
  plan.port = 80;
  Settings s = on_loopback();
  s.connect = scripted.connector();
  const SearchResult r = search(plan, s);
  EXPECT_TRUE(r.units.empty());
  EXPECT_EQ(r.hint, std::nullopt);
  // Near hosts get 450ms each, the one that timed out is tried again with 1500ms, and only then do
  // the far hosts follow with 800ms. The order and the time-outs are both compared.
  const std::vector<std::pair<tcp::endpoint, Duration>> expected = {
      {at("127.0.1.1"), 450ms}, {at("127.0.1.2"), 450ms}, {at("127.0.1.3"), 450ms},
      {at("127.0.1.2"), 1500ms},
      {at("127.0.2.1"), 800ms}, {at("127.0.2.2"), 800ms},
  };
  EXPECT_EQ(scripted.calls(), expected);
  // The count starts again at zero for each sweep, with that sweep's own total: three near hosts,
  // one retry, two far hosts. Each sweep reports once before its first host and once after each
  // one.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> counts = {
      {0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
  EXPECT_EQ(notes, counts);
}

TEST_F(Search, FoundUnitsEndTheSearch) {
  FakeUnit near_unit({.host = "127.0.1.7"});
  FakeUnit far_unit({.host = "127.0.2.9"});
  far_unit.be_b_series();
  struct Case {
    const char* name;
    std::set<std::string> connected;  // hosts that accept; every other is refused
    std::vector<std::string> units;
    std::size_t calls;
  };
  const std::string near_text = "127.0.1.7:" + std::to_string(near_unit.port());
  const std::string far_text = "127.0.2.9:" + std::to_string(far_unit.port());
  const Case cases[] = {
      // Found in sweep 1: no second chance for the time-out, no far sweep.
      {"by sweep 1", {"127.0.1.7"}, {near_text}, 3},
      {"by sweep 3", {"127.0.2.9"}, {far_text}, 3 + 1 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted scripted([&](const tcp::endpoint& to, Duration) {
      // Connected only opens the way: the unit must still answer the real status request to be
      // listed.
      if (c.connected.contains(to.address().to_string())) return Reach::Connected;
      return to.address().to_string() == "127.0.1.2" ? Reach::NoAnswer : Reach::Refused;
    });
    Plan plan;
    // Each endpoint has its own port, since the two fake units listen on different ones.
    plan.near = {at("127.0.1.1"), at("127.0.1.2"), at("127.0.1.7", near_unit.port())};
    plan.far = {at("127.0.2.1"), at("127.0.2.9", far_unit.port())};
    plan.port = 80;
    Settings s = on_loopback();
    s.connect = scripted.connector();
    const SearchResult r = search(plan, s);
    EXPECT_EQ(devices(r.units), c.units);
    EXPECT_EQ(r.hint, std::nullopt);
    EXPECT_EQ(scripted.calls().size(), c.calls);
  }
}

TEST_F(Search, HelloAnswerSkipsTheSweeps) {
  FakeUnit unit;
  HelloResponder answering({.answer = "Viroziv Helix"});
  Scripted scripted([](const tcp::endpoint&, Duration) { return Reach::Refused; });
  Plan plan;
  plan.broadcasts = {answering.endpoint()};
  plan.near = hosts("127.0.1.", 1, 5);
  // The Hello answer supplies only the sender's address; the port to ask on comes from the plan.
  plan.port = unit.port();
  Settings s = on_loopback();
  s.connect = scripted.connector();
  const SearchResult r = search(plan, s);
  EXPECT_EQ(devices(r.units), std::vector<std::string>{unit.addr().fmt()});
  EXPECT_EQ(r.hint, std::nullopt);
  // The five near hosts are never tried once Hello has led to a confirmed unit, and so no sweep
  // progress is reported.
  EXPECT_TRUE(scripted.calls().empty());
  EXPECT_TRUE(notes.empty());
}

}  // namespace
