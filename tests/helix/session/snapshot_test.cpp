// ctest-label: session
#include "helix/session/snapshot.hpp"
#include "helix/session/timing.hpp"

#include <gtest/gtest.h>

#include "kit/session_fakes.hpp"

namespace {

using helix::discovery::Candidate;
using helix::discovery::Hint;
using helix::session::Phase;
using helix::session::Scan;
using helix::session::Snapshot;
using helix::session::Timing;
using kit::session_addr;
using kit::session_status;
using namespace std::chrono_literals;

// Pins down the state a session publishes, as JSON text and as comparable values, along with the
// order of candidates and the default timings. The value form from to_json() is first checked
// against literal text, and then serves as the reference for the directly written text. Each test
// builds its own values and shares nothing with the others, so they can run in any order.
TEST(Snapshot, InitialStateIsSearchingWithEverythingEmpty) {
  EXPECT_EQ(json::dump(Snapshot{}.to_json()),
            R"({"phase":"searching","device":null,"status":null,"candidates":[],"scan":null,"hint":null,"retryAt":null})");
}

TEST(Snapshot, FullJsonKeepsKeyOrderAndNestedForms) {
  const auto status = session_status(40);
  Snapshot s;
  s.phase = Phase::notFound;
  s.device = session_addr("10.0.0.5", 8080);
  s.status = status;
  // No port is given here, and the expected text shows 80 for this candidate, the default of
  // session_addr.
  s.candidates = {Candidate{session_addr("10.0.0.9"), status}};
  s.scan = Scan{3, 254, {"10.0.0.0/24", "192.168.1.0/24"}};
  s.hint = Hint::LocalNetworkDenied;
  s.retryAt = 1'700'000'008'000;
  // The same status appears under the snapshot and under the candidate, so its dump is spliced in
  // twice. The expected text then checks the nesting without depending on how a status itself is
  // laid out.
  const std::string st = json::dump(status.to_json());
  EXPECT_EQ(json::dump(s.to_json()),
            R"({"phase":"notFound","device":{"host":"10.0.0.5","port":8080},"status":)" + st +
                R"(,"candidates":[{"device":{"host":"10.0.0.9","port":80},"status":)" + st +
                R"(}],"scan":{"scanned":3,"total":254,"networks":["10.0.0.0/24","192.168.1.0/24"]},)"
                R"("hint":"localNetworkDenied","retryAt":1700000008000})");
}

// The page gets the snapshot as written text; it must be what the value
// form dumps, byte for byte, in every shape the session publishes.
TEST(Snapshot, WrittenTextIsTheValueFormDumped) {
  // Gathers values on which two writers could easily differ: escaped quotes, an HTML entity, a
  // control character, a fraction, a null, and nested arrays and objects.
  auto full_status = helix::model::Status::from_json(json::Value::parse(
      R"({"version":"2.4.1","zone":"Main","zones":["Main","Kitchen"],"Source":"SD","Volume":30,)"
      R"("Playing":1,"SDMounted":1,"Artist":"Simon &amp; Garfunkel","Track":"Mrs. \"R\"",)"
      R"("qfd":1234.5,"favourites":[{"name":"Jazz FM","logo":"https://l.example/j.png"}],)"
      R"("z":{"b":[1,2.5,null],"a":"\u0001"}})"));
  // Has to be an ASSERT, since the next line dereferences the result.
  ASSERT_TRUE(full_status);
  const auto status = *full_status;
  std::vector<std::pair<const char*, Snapshot>> cases;
  cases.emplace_back("initial", Snapshot{});
  {
    Snapshot s;
    s.phase = Phase::connected;
    s.device = session_addr("127.0.0.1", 65535);
    s.status = status;
    cases.emplace_back("connected", s);
    // The stored case is a copy, so s can be changed further. This second case keeps the device
    // and status and adds a scan with zero counts and an empty network list.
    s.phase = Phase::reconnecting;
    s.scan = Scan{0, 0, {}};
    cases.emplace_back("reconnecting, empty scan", s);
  }
  {
    Snapshot s;
    s.phase = Phase::choosing;
    s.candidates = {Candidate{session_addr("10.0.0.9"), status},
                    Candidate{session_addr("helix.local", 8080), session_status(3)}};
    cases.emplace_back("choosing", s);
  }
  {
    Snapshot s;
    s.phase = Phase::notFound;
    // The first number is 2^64 - 1, the largest unsigned 64-bit value. It would come out changed
    // if a writer passed it through a signed integer or a double.
    s.scan = Scan{18446744073709551615u, 254, {"10.0.0.0/24", "192.168.1.0/24"}};
    s.hint = Hint::Offline;
    s.retryAt = 1'700'000'008'000;
    cases.emplace_back("not found", s);
    s.hint = Hint::LocalNetworkDenied;
    // Zero is a present value, not the same as an empty retryAt, so a writer that tested the
    // number instead of the optional would be caught here.
    s.retryAt = 0;
    cases.emplace_back("denied", s);
  }
  for (const auto& [what, snap] : cases) {
    // The text starts non-empty because write_json() appends: "kept:" must survive in front of the
    // JSON. json_text() returns the JSON alone.
    std::string written = "kept:";
    snap.write_json(written);
    EXPECT_EQ(written, "kept:" + json::dump(snap.to_json())) << what;
    EXPECT_EQ(snap.json_text(), json::dump(snap.to_json())) << what;
  }
}

TEST(Snapshot, PhaseAndHintWords) {
  const std::pair<Phase, const char*> phases[] = {{Phase::searching, "searching"},
                                                  {Phase::reconnecting, "reconnecting"},
                                                  {Phase::choosing, "choosing"},
                                                  {Phase::notFound, "notFound"},
                                                  {Phase::connected, "connected"}};
  for (const auto& [p, word] : phases) EXPECT_EQ(helix::session::to_string(p), word);

  EXPECT_EQ(helix::discovery::json_word(Hint::Offline), "offline");
  EXPECT_EQ(helix::discovery::json_word(Hint::LocalNetworkDenied), "localNetworkDenied");
  // debug() spells a hint differently from json_word(): Offline gives "Some(Offline)" here but
  // "offline" in JSON, and an empty optional gives "None".
  EXPECT_EQ(helix::discovery::debug(std::optional<Hint>{}), "None");
  EXPECT_EQ(helix::discovery::debug(std::optional<Hint>{Hint::Offline}), "Some(Offline)");
  EXPECT_EQ(helix::discovery::debug(std::optional<Hint>{Hint::LocalNetworkDenied}),
            "Some(LocalNetworkDenied)");
}

TEST(Snapshot, EqualityLooksAtEveryField) {
  // Every optional is filled and there is one candidate, because the changes below write through
  // them or reset them. A new field needs a value here and an entry in the list of changes.
  Snapshot base;
  base.phase = Phase::connected;
  base.device = session_addr("10.0.0.5");
  base.status = session_status(40);
  base.candidates = {Candidate{session_addr("10.0.0.9"), session_status(1)}};
  base.scan = Scan{1, 2, {"10.0.0.0/24"}};
  base.hint = Hint::Offline;
  base.retryAt = 5;
  EXPECT_EQ(base, base);

  // Each change alone makes the snapshot differ.
  const std::vector<std::pair<const char*, std::function<void(Snapshot&)>>> changes = {
      {"phase", [](Snapshot& s) { s.phase = Phase::reconnecting; }},
      {"device host", [](Snapshot& s) { s.device->host = "10.0.0.6"; }},
      {"device port", [](Snapshot& s) { s.device->port = 8080; }},
      {"device gone", [](Snapshot& s) { s.device.reset(); }},
      {"status", [](Snapshot& s) { s.status = session_status(41); }},
      {"status raw", [](Snapshot& s) { s.status->raw["extra"] = 1; }},
      {"status gone", [](Snapshot& s) { s.status.reset(); }},
      {"candidate status", [](Snapshot& s) { s.candidates[0].status = session_status(2); }},
      {"candidate port", [](Snapshot& s) { s.candidates[0].device.port = 81; }},
      {"candidates longer", [](Snapshot& s) { s.candidates.push_back(s.candidates[0]); }},
      {"scan scanned", [](Snapshot& s) { s.scan->scanned = 2; }},
      {"scan total", [](Snapshot& s) { s.scan->total = 3; }},
      {"scan networks", [](Snapshot& s) { s.scan->networks.push_back("10.0.1.0/24"); }},
      {"scan gone", [](Snapshot& s) { s.scan.reset(); }},
      {"hint", [](Snapshot& s) { s.hint = Hint::LocalNetworkDenied; }},
      {"hint gone", [](Snapshot& s) { s.hint.reset(); }},
      {"retryAt", [](Snapshot& s) { s.retryAt = 6; }},
      {"retryAt gone", [](Snapshot& s) { s.retryAt.reset(); }},
  };
  for (const auto& [what, change] : changes) {
    // A fresh copy each time keeps the changes from adding up, so a failure points to the one
    // field named by what.
    Snapshot other = base;
    change(other);
    EXPECT_FALSE(other == base) << what;
  }

  // The unit's raw reply compares as JSON: its key order does not matter.
  Snapshot reordered = base;
  // Rebuilds raw key by key with Track put in first. An extra key in raw makes statuses differ, as
  // the "status raw" change shows, so a key added to session_status() would have to be copied here
  // too.
  json::Value raw = json::Value::object();
  raw["Track"] = base.status->raw["Track"];
  raw["Volume"] = base.status->raw["Volume"];
  reordered.status->raw = raw;
  EXPECT_EQ(reordered, base);
}

TEST(Candidate, JsonAndHostOrder) {
  const Candidate c{session_addr("10.0.0.9", 8080), session_status(3)};
  EXPECT_EQ(json::dump(c.to_json()), R"({"device":{"host":"10.0.0.9","port":8080},"status":)" +
                                         json::dump(c.status.to_json()) + "}");

  // Bytewise on the host text, a prefix first; stable for equal hosts.
  std::vector<Candidate> list = {
      {session_addr("10.0.0.9"), session_status(1)},
      {session_addr("10.0.0.12", 8080), session_status(2)},
      {session_addr("helix.local"), session_status(3)},
      {session_addr("10.0.0.12"), session_status(4)},
      {session_addr("10.0.0.1"), session_status(5)},
  };
  helix::discovery::sort_by_host(list);
  std::vector<std::pair<std::string, int>> order;
  // The volume is the number passed to session_status(), so it tells which input entry landed
  // where, even for equal hosts. fmt() leaves out the default port.
  for (const auto& c2 : list) order.emplace_back(c2.device.fmt(), *c2.status.volume);
  const std::vector<std::pair<std::string, int>> expected = {
      {"10.0.0.1", 5}, {"10.0.0.12:8080", 2}, {"10.0.0.12", 4}, {"10.0.0.9", 1}, {"helix.local", 3}};
  EXPECT_EQ(order, expected);
}

TEST(Timing, DefaultsAndBackoffLadder) {
  const Timing t = Timing::defaults();
  EXPECT_EQ(t.backoff, (std::vector<std::chrono::milliseconds>{8s, 15s, 30s, 60s}));
  EXPECT_EQ(t.poll_focused, 1s);
  EXPECT_EQ(t.poll_unfocused, 3s);
  EXPECT_EQ(t.status_timeout, 2500ms);
  EXPECT_EQ(t.wake_delay, 150ms);
  EXPECT_EQ(t.recheck, 5s);
  EXPECT_EQ(t.progress_every, 80ms);
  EXPECT_EQ(t.misses, 3u);

  // The attempt is a zero-based index into the backoff list, and from the fourth step on it stays
  // at the last entry: 3, 4 and the largest 32-bit value all give 60 s. That last one would expose
  // an index that wraps around.
  const std::pair<std::uint32_t, std::chrono::milliseconds> ladder[] = {
      {0, 8s}, {1, 15s}, {2, 30s}, {3, 60s}, {4, 60s}, {0xffffffffu, 60s}};
  for (const auto& [attempt, wait] : ladder) EXPECT_EQ(t.backoff_for(attempt), wait) << attempt;

  Timing empty = t;
  empty.backoff.clear();
  // With no steps to choose from, the wait is a fixed 30 s whatever the attempt, so clearing the
  // list neither fails nor leads to retries without a pause.
  EXPECT_EQ(empty.backoff_for(0), 30s);
  EXPECT_EQ(empty.backoff_for(7), 30s);
}

}  // namespace
