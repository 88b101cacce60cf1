// ctest-label: session
// The run loop's phases on virtual time, against scripted units.
#include "helix/session/session.hpp"

#include <gtest/gtest.h>

#include "kit/session_fakes.hpp"
#include "logging/log.hpp"

namespace {

using helix::client::HelixError;
using helix::discovery::Candidate;
using helix::discovery::Hint;
using helix::model::DeviceAddr;
using helix::session::Found;
using helix::session::Phase;
using helix::session::Scan;
using helix::session::Snapshot;
using kit::session_addr;
using kit::session_status;
using kit::SessionFakeUnits;
using kit::SessionRig;
using Kind = SessionFakeUnits::Call::Kind;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The log target the helpers filter on. If the session logged under another name, checks for
// expected lines would fail, but checks that a line is absent would pass without proving anything.
constexpr const char* TARGET = "dorvane_lib::helix::session";

// Messages in the order they were logged, without their levels; tests that care about the level go
// through the log directly.
std::vector<std::string> lines(const logging::Capture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.lines(TARGET)) out.push_back(l.message);
  return out;
}

// When the calls began, in whole milliseconds since the start of the rig's clock. The clock is
// virtual, so tests can compare these times exactly.
std::vector<milliseconds> times(const std::vector<SessionFakeUnits::Call>& calls) {
  std::vector<milliseconds> out;
  for (const auto& c : calls) out.push_back(std::chrono::duration_cast<milliseconds>(c.at));
  return out;
}

milliseconds ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<milliseconds>(d);
}

// Lists the phases that were published, which need not include each one the loop went through: a
// search at the start changes nothing in the snapshot and leaves no entry.
std::vector<Phase> phases(const SessionRig& rig) {
  std::vector<Phase> out;
  for (const auto& p : rig.published()) out.push_back(p.snapshot.phase);
  return out;
}

// Shortens the search results in the tests; without a second argument the search gives no hint.
Found found(std::vector<Candidate> units, std::optional<Hint> hint = std::nullopt) {
  return Found{std::move(units), hint};
}

// The two addresses are chosen so that their order as text is the reverse of their order as
// numbers, which the choosing test relies on.
const DeviceAddr UNIT = session_addr("10.0.0.7");
const DeviceAddr OTHER = session_addr("10.0.0.12");

// --- Start --------------------------------------------------------------

TEST(RunLoop, RememberedUnitThatAnswersConnectsWithoutSearching) {
  // Made before the rig, so it is in place when the loop logs its first line and is destroyed
  // after the rig.
  logging::Capture log;
  SessionRig rig({.remembered = UNIT});
  // The reply takes 40 ms of virtual time, which is why the connection is published at exactly 40
  // ms.
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(30), 40ms));
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::connected, 1s));

  // The first search changes nothing in the initial state, so the first
  // publication is the connection itself.
  ASSERT_EQ(rig.published().size(), 1u);
  EXPECT_EQ(rig.published()[0].at, 40ms);
  const Snapshot& s = rig.last();
  EXPECT_EQ(s.device, UNIT);
  EXPECT_EQ(s.status, session_status(30));
  EXPECT_TRUE(s.candidates.empty() && !s.scan && !s.hint && !s.retryAt);

  const auto probes = rig.units().calls(Kind::Identify);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].addr, UNIT);
  EXPECT_EQ(probes[0].timeout, 3000ms);
  EXPECT_EQ(rig.units().count(Kind::FindUnits), 0u);
  // Not even the list of addresses to search is worked out when the known unit answers.
  EXPECT_EQ(rig.plans_made(), 0);
  EXPECT_GE(rig.store().loads, 1);
  EXPECT_TRUE(rig.store().writes.empty());  // already remembered
  EXPECT_EQ(lines(log), (std::vector<std::string>{"Connected to the Helix at 10.0.0.7."}));
  EXPECT_EQ(rig.session().device(), UNIT);
}

// With no known address there is nothing to probe, so the search starts at once and its end at 550
// ms is the moment of connection. A single result is taken without asking, and its address is
// saved for the next start.
TEST(RunLoop, OneUnitOnTheNetworkConnectsAndIsRemembered) {
  logging::Capture log;
  SessionRig rig;
  rig.units().search_next({.takes = 550ms, .found = found({{UNIT, session_status(5)}})});
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::connected, 2s));

  EXPECT_EQ(phases(rig), (std::vector<Phase>{Phase::connected}));
  EXPECT_EQ(rig.published()[0].at, 550ms);
  EXPECT_EQ(rig.store().writes, (std::vector<DeviceAddr>{UNIT}));
  const auto resets = rig.units().calls(Kind::Reset);
  ASSERT_EQ(resets.size(), 1u);  // fresh connections for the search
  EXPECT_EQ(rig.units().calls(Kind::FindUnits)[0].plan_addresses, 256u);
  EXPECT_EQ(lines(log), (std::vector<std::string>{
                            R"(Searching 256 addresses on ["127.0.0.0/24", "127.0.1.0/24"].)",
                            "Search found 1 Helix unit(s). Hint: None.",
                            "Connected to the Helix at 10.0.0.7.",
                        }));
}


// With more than one result the loop must not pick for the user. It publishes the candidates and
// then does nothing until a message arrives: no search, no probe and no poll.
TEST(RunLoop, TwoUnitsWaitForTheUserToChoose) {
  logging::Capture log;
  SessionRig rig;
  rig.units().search_next(
      {.takes = 300ms, .found = found({{UNIT, session_status(1)}, {OTHER, session_status(2)}})});
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::choosing, 1s));
  const Snapshot choosing = rig.last();
  ASSERT_EQ(choosing.candidates.size(), 2u);
  EXPECT_EQ(choosing.candidates[0].device, OTHER);  // "10.0.0.12" sorts before "10.0.0.7"
  EXPECT_EQ(choosing.candidates[1].device, UNIT);
  EXPECT_FALSE(choosing.device || choosing.status || choosing.scan || choosing.hint ||
               choosing.retryAt);
  EXPECT_FALSE(rig.session().device().has_value());

  // It stays there, whatever the time.
  rig.time().advance(std::chrono::hours(2));
  EXPECT_EQ(rig.published().size(), 1u);
  EXPECT_EQ(rig.units().count(Kind::FindUnits), 1u);
  EXPECT_EQ(rig.units().count(Kind::Identify), 0u);
  EXPECT_EQ(rig.units().count(Kind::Poll), 0u);

  // Taken before the message is sent, to show that the adoption is published without any virtual
  // time passing.
  const auto adopted_at = rig.time().elapsed();
  rig.session().adopt({UNIT, session_status(1)});
  rig.time().settle();
  EXPECT_EQ(rig.last().phase, Phase::connected);
  EXPECT_EQ(rig.published().back().at, adopted_at);
  EXPECT_EQ(rig.last().device, UNIT);
  EXPECT_TRUE(rig.last().candidates.empty());
  // A unit chosen by hand is saved in the same way as one found by the search.
  EXPECT_EQ(rig.store().writes, (std::vector<DeviceAddr>{UNIT}));
  EXPECT_EQ(rig.units().count(Kind::Reset), 1u);  // only the search's
  EXPECT_EQ(lines(log).back(), "Connected to the Helix at 10.0.0.7.");
}

TEST(RunLoop, NothingFoundWaitsLongerEachTime) {
  logging::Capture log;
  SessionRig rig;
  // No duration is given, so each search ends the moment it starts, and the times below are made
  // up of the waits alone.
  rig.units().search_always({.found = found({}, Hint::LocalNetworkDenied)});
  rig.start();
  // Works through all publications again on each call, so it can serve both as the condition to
  // wait for and as the final result.
  const auto not_found = [&] {
    std::vector<std::pair<milliseconds, std::uint64_t>> out;
    for (const auto& p : rig.published())
      if (p.snapshot.phase == Phase::notFound) out.emplace_back(ms(p.at), *p.snapshot.retryAt);
    return out;
  };
  ASSERT_TRUE(rig.time().run_until([&] { return not_found().size() >= 6; }, 1h));

  // Publications are timed from the start of the virtual clock, but retryAt is wall-clock time in
  // milliseconds. This offset links the two.
  const std::uint64_t w = rig.time().wall_start_ms();
  // The waits are 8, 15, 30 and 60 seconds and then stay at 60. The second entry, for example, is
  // published at 8000 ms and names 8000 + 15000 = 23000 ms, which is when the third one appears.
  const std::vector<std::pair<milliseconds, std::uint64_t>> expected = {
      {0ms, w + 8000},           {8000ms, w + 23000},   {23000ms, w + 53000},
      {53000ms, w + 113000},     {113000ms, w + 173000}, {173000ms, w + 233000}};
  EXPECT_EQ(not_found(), expected);
  // Between the waits nothing but searching may be published, and a wait shows neither unit nor
  // progress.
  for (const auto& p : rig.published()) {
    if (p.snapshot.phase != Phase::notFound) {
      EXPECT_EQ(p.snapshot.phase, Phase::searching);
      continue;
    }
    EXPECT_EQ(p.snapshot.hint, Hint::LocalNetworkDenied);
    EXPECT_FALSE(p.snapshot.device || p.snapshot.status || p.snapshot.scan);
  }
  ASSERT_GE(lines(log).size(), 2u);
  EXPECT_EQ(lines(log)[1], "Search found 0 Helix unit(s). Hint: Some(LocalNetworkDenied).");
  EXPECT_FALSE(rig.session().device().has_value());
}

// While waiting for the next search, the loop tries the known address again every five seconds.
// Such a pass makes one try, unlike the two at the start of a search, and is left out when it
// would fall on the deadline, because the search starting then probes the address anyway.
TEST(RunLoop, ReprobePassesComeEveryFiveSecondsButNeverAtTheDeadline) {
  struct Case {
    const char* what;
    SessionFakeUnits::Reply reply;
    std::vector<milliseconds> probes;  // up to the first probe of the third search
  };
  const Case cases[] = {
      // Search at 0 (two tries, 250 ms apart), 8 s wait from 250 ms: one pass
      // at 5250. Search at 8250, 15 s wait from 8500: passes at 13500 and
      // 18500, none at the deadline 23500, where the next search begins.
      {"failing at once", SessionFakeUnits::unreachable(),
       {0ms, 250ms, 5250ms, 8250ms, 8500ms, 13500ms, 18500ms, 23500ms}},
      // Each probe takes its whole 3 s. The wait starts at 6250 with its
      // deadline at 14250; the pass at 11250 ends right at the deadline, and
      // no second pass starts.
      {"timing out", SessionFakeUnits::timeout(3000ms), {0ms, 3250ms, 11250ms, 14250ms}},
  };
  for (const auto& c : cases) {
    SessionRig rig({.remembered = UNIT});
    rig.units().identify_always(UNIT, c.reply);
    rig.start();
    const milliseconds last = c.probes.back();
    // Stops exactly at the last expected probe, so that the list compared below has no later
    // entries.
    rig.time().run_until(rig.time().start() + last);
    EXPECT_EQ(times(rig.units().calls(Kind::Identify)), c.probes) << c.what;
    // Probes during the wait get the same time limit as those that open a search.
    for (const auto& call : rig.units().calls(Kind::Identify)) EXPECT_EQ(call.timeout, 3000ms);
  }
}

// The configured address comes before the remembered one, and the network search begins once both
// have failed. The first address costs 3000 ms, a pause of 250 ms and another 3000 ms, so the
// second is tried at 6250. That one answers at once as something else, and the search starts at
// the same instant.
TEST(RunLoop, KnownAddressesAreProbedInOrderBeforeTheNetwork) {
  logging::Capture log;
  const DeviceAddr configured = session_addr("10.0.0.5");
  SessionRig rig({.configured = configured, .remembered = UNIT});
  rig.units().identify_always(configured, SessionFakeUnits::timeout(3000ms));
  // Something answered, but not a unit: no second try.
  rig.units().identify_always(UNIT, SessionFakeUnits::fail(HelixError::not_a_helix(UNIT)));
  rig.units().search_next({.found = found({{OTHER, session_status(3)}})});
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::connected, 1min));

  const auto probes = rig.units().calls(Kind::Identify);
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0].addr, configured);
  EXPECT_EQ(probes[1].addr, configured);
  EXPECT_EQ(probes[2].addr, UNIT);
  EXPECT_EQ(times(probes), (std::vector<milliseconds>{0ms, 3250ms, 6250ms}));
  EXPECT_EQ(times(rig.units().calls(Kind::FindUnits)), (std::vector<milliseconds>{6250ms}));

  const std::vector<std::string> expected = {
      "10.0.0.5 didn't answer (The Viroziv took too long to answer.). Trying once more.",
      "10.0.0.5: The Viroziv took too long to answer.",
      "No Viroziv at the remembered address 10.0.0.5.",
      "10.0.0.7: Whatever answered at 10.0.0.7 isn't a Viroziv.",
      "No Viroziv at the remembered address 10.0.0.7.",
      R"(Searching 256 addresses on ["127.0.0.0/24", "127.0.1.0/24"].)",
      "Search found 1 Helix unit(s). Hint: None.",
      "Connected to the Helix at 10.0.0.12.",
  };
  EXPECT_EQ(lines(log), expected);
  // An address that does not answer during a search is ordinary and must not be logged as a
  // warning.
  for (const auto& l : log.lines(TARGET)) EXPECT_EQ(l.level, logging::Level::Info) << l.message;
  // A unit found on the network replaces the remembered address.
  EXPECT_EQ(rig.store().writes, (std::vector<DeviceAddr>{OTHER}));
}

// The two scripted failures use up both tries of the opening search at 0 and 250 ms. The wait
// begins at 250, and its first pass, five seconds later, gets the lasting answer at 5250. That is
// well before the next search would have started at 8250.
TEST(RunLoop, ReprobeThatAnswersConnects) {
  logging::Capture log;
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_replies(UNIT, {SessionFakeUnits::unreachable(), SessionFakeUnits::unreachable()});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(9)));
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::connected, 1min));
  // No searching phase in between: a pass during the wait leaves the phase alone until a unit
  // answers.
  EXPECT_EQ(phases(rig), (std::vector<Phase>{Phase::notFound, Phase::connected}));
  EXPECT_EQ(rig.published().back().at, 5250ms);
  EXPECT_EQ(rig.last().status, session_status(9));
  const std::vector<std::string> expected = {
      "10.0.0.7 didn't answer (The Viroziv did not answer.). Trying once more.",
      "10.0.0.7: The Viroziv did not answer.",
      "No Viroziv at the remembered address 10.0.0.7.",
      R"(Searching 256 addresses on ["127.0.0.0/24", "127.0.1.0/24"].)",
      "Search found 0 Helix unit(s). Hint: None.",
      "10.0.0.7 is answering again.",
      "Connected to the Helix at 10.0.0.7.",
  };
  EXPECT_EQ(lines(log), expected);
  // The unit was found at the address already saved, so nothing is written.
  EXPECT_TRUE(rig.store().writes.empty());
}

// --- Connected ------------------------------------------------------------

TEST(RunLoop, ThreeFailedPollsInARowLoseTheUnitButKeepItOnShow) {
  logging::Capture log;
  SessionRig rig({.remembered = UNIT});
  // Three different statuses, so that each publication can be traced to the reply it came from.
  const auto first = session_status(1), second = session_status(2), third = session_status(3);
  rig.units().identify_replies(UNIT, {SessionFakeUnits::ok(first)});
  // Two failures, a success, then three failures of different kinds. A timeout, no answer and an
  // HTTP error all count alike, and the success between them is what keeps the first two from
  // adding up to a loss.
  rig.units().poll_replies(UNIT, {
                                     SessionFakeUnits::ok(second),
                                     SessionFakeUnits::unreachable(),
                                     SessionFakeUnits::unreachable(),
                                     SessionFakeUnits::ok(third),  // the count starts over
                                     SessionFakeUnits::timeout(2500ms),
                                     SessionFakeUnits::unreachable(),
                                     SessionFakeUnits::fail(HelixError::http(500)),
                                 });
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::reconnecting, 1min));

  // The interval runs from the end of a poll. The one sent at 5000 takes 2500 ms to time out, so
  // the next goes out at 7500 + 1000 = 8500.
  EXPECT_EQ(times(rig.units().calls(Kind::Poll)),
            (std::vector<milliseconds>{1000ms, 2000ms, 3000ms, 4000ms, 5000ms, 8500ms, 9500ms}));
  for (const auto& call : rig.units().calls(Kind::Poll)) EXPECT_EQ(call.timeout, 2500ms);

  // Failed polls leave the last status on show; the lost unit stays too.
  std::vector<std::pair<milliseconds, std::optional<helix::model::Status>>> statuses;
  for (const auto& p : rig.published()) statuses.emplace_back(ms(p.at), p.snapshot.status);
  // Five of the seven polls fail, yet only the last failure publishes anything, and it repeats the
  // third status along with the new phase.
  EXPECT_EQ(statuses, (std::vector<std::pair<milliseconds, std::optional<helix::model::Status>>>{
                          {0ms, first}, {1000ms, second}, {4000ms, third}, {9500ms, third}}));
  const Snapshot& lost = rig.last();
  EXPECT_EQ(lost.device, UNIT);
  // The session goes on naming the lost unit while it is trying to reconnect.
  EXPECT_EQ(rig.session().device(), UNIT);

  std::vector<std::string> warnings;
  for (const auto& l : log.lines(TARGET))
    if (l.level == logging::Level::Warn) warnings.push_back(l.message);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Status request 1 of 3 failed: The Viroziv did not answer.",
                          "Status request 2 of 3 failed: The Viroziv did not answer.",
                          "Status request 1 of 3 failed: The Viroziv took too long to answer.",
                          "Status request 2 of 3 failed: The Viroziv did not answer.",
                          "Status request 3 of 3 failed: The Viroziv answered with an error (HTTP 500).",
                          "Lost the Helix at 10.0.0.7. Looking for it again.",
                      }));
  // Connections dropped on losing the unit, and again as the search starts;
  // then the lost unit is the first address tried.
  EXPECT_EQ(times(rig.units().calls(Kind::Reset)), (std::vector<milliseconds>{0ms, 9500ms, 9500ms}));
  const auto probes = rig.units().calls(Kind::Identify);
  // Must hold before the second probe is read. The first one belongs to the start.
  ASSERT_GE(probes.size(), 2u);
  EXPECT_EQ(probes[1].addr, UNIT);
  EXPECT_EQ(ms(probes[1].at), 9500ms);

  // Nothing answers: the wait shows no unit any more.
  ASSERT_TRUE(rig.until_phase(Phase::notFound, 1min));
  EXPECT_FALSE(rig.last().device || rig.last().status);
  EXPECT_FALSE(rig.session().device().has_value());
}

TEST(RunLoop, LostUnitThatAnswersAgainReconnectsWithoutSearching) {
  logging::Capture log;
  SessionRig rig({.remembered = UNIT});
  // The first reply serves the start and the second the probe after the loss. The polls at 1000,
  // 2000 and 3000 fail, so that probe starts at 3000 and its 100 ms put the new connection at
  // 3100.
  rig.units().identify_replies(UNIT, {SessionFakeUnits::ok(session_status(1)),
                                      SessionFakeUnits::ok(session_status(4), 100ms)});
  rig.units().poll_replies(UNIT, {SessionFakeUnits::unreachable(), SessionFakeUnits::unreachable(),
                                  SessionFakeUnits::unreachable()});
  rig.units().poll_always(UNIT, SessionFakeUnits::ok(session_status(4)));
  rig.start();
  // Both waits are needed: the rig was connected before the loss, so waiting for that phase alone
  // could be satisfied by the first connection.
  ASSERT_TRUE(rig.until_phase(Phase::reconnecting, 1min));
  ASSERT_TRUE(rig.until_phase(Phase::connected, 1min));
  EXPECT_EQ(phases(rig), (std::vector<Phase>{Phase::connected, Phase::reconnecting, Phase::connected}));
  EXPECT_EQ(rig.published().back().at, 3100ms);
  EXPECT_EQ(rig.last().status, session_status(4));
  EXPECT_EQ(rig.units().count(Kind::FindUnits), 0u);
  for (const auto& l : lines(log)) EXPECT_EQ(l.find("Searching"), std::string::npos) << l;
}

// The loop has to keep the lost address itself and not rely on the store. The unit is found by a
// search, and its saved address is then removed, so the probes after the loss can come from
// nothing but the loop's own memory of it.
TEST(RunLoop, LostUnitIsReprobedEvenWhenItsAddressWasNotRemembered) {
  SessionRig rig;
  rig.units().search_next({.found = found({{UNIT, session_status(1)}})});
  rig.units().poll_always(UNIT, SessionFakeUnits::unreachable());
  rig.units().identify_replies(UNIT, {SessionFakeUnits::unreachable(), SessionFakeUnits::unreachable()});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(2)));
  rig.start();
  ASSERT_TRUE(rig.until_phase(Phase::connected, 1s));
  rig.store().saved.reset();  // as if saving had failed

  ASSERT_TRUE(rig.until_phase(Phase::notFound, 1min));
  ASSERT_TRUE(rig.until_phase(Phase::connected, 1min));
  // Lost at 3000; probed at 3000 and 3250; the wait begins at 3250 and its
  // pass at 8250 finds the unit.
  EXPECT_EQ(times(rig.units().calls(Kind::Identify)),
            (std::vector<milliseconds>{3000ms, 3250ms, 8250ms}));
  EXPECT_EQ(rig.last().device, UNIT);
}

// The wake-up at 1300 cuts the wait short, but the poll follows 150 ms later, not at once. The
// usual interval is then counted from the new poll, giving 2450 and not the 2000 of the old
// schedule.
TEST(RunLoop, WakeUpBringsThePollForward) {
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  rig.start();
  rig.time().advance(1300ms);
  rig.session().wake();
  rig.time().advance(1200ms);
  EXPECT_EQ(times(rig.units().calls(Kind::Poll)),
            (std::vector<milliseconds>{1000ms, 1450ms, 2450ms}));
}

// Wake-ups that arrive during a poll are kept as one, however many there are. The poll runs from
// 1000 to 1500, the stored one ends the next wait, and after the delay of 150 ms there is a single
// extra poll at 1650 before the normal pace returns.
TEST(RunLoop, FiftyWakeUpsDuringAPollGiveOneExtraPoll) {
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  rig.units().poll_replies(UNIT, {SessionFakeUnits::ok(session_status(2), 500ms)});
  rig.units().poll_always(UNIT, SessionFakeUnits::ok(session_status(2)));
  rig.start();
  rig.time().advance(1200ms);  // the first poll is under way
  for (int i = 0; i < 50; ++i) rig.session().wake();
  rig.time().advance(2000ms);
  // The poll ends at 1500; the stored wake-up ends the next wait at once.
  EXPECT_EQ(times(rig.units().calls(Kind::Poll)),
            (std::vector<milliseconds>{1000ms, 1650ms, 2650ms}));
}

// A change of focus does not disturb a wait that has begun. Focus is lost at 500, yet the poll due
// at 1000 still comes, and the three-second steps start after it. Focus returns at 7500, so the
// poll at 10000 keeps its time and the next one follows after a second.
TEST(RunLoop, UnfocusedWindowPollsEveryThreeSeconds) {
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  rig.start();
  rig.time().advance(500ms);
  rig.session().set_focused(false);  // read when the next interval is chosen
  rig.time().advance(7000ms);
  rig.session().set_focused(true);
  rig.time().advance(3600ms);
  EXPECT_EQ(times(rig.units().calls(Kind::Poll)),
            (std::vector<milliseconds>{1000ms, 4000ms, 7000ms, 10000ms, 11000ms}));
}

// The first two polls bring the status that is already on show and are not published. That leaves
// the connection itself and the third poll at 3000.
TEST(RunLoop, PollWithTheSameStatusPublishesNothing) {
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  rig.units().poll_replies(UNIT, {SessionFakeUnits::ok(session_status(1)),
                                  SessionFakeUnits::ok(session_status(1)),
                                  SessionFakeUnits::ok(session_status(2))});
  rig.start();
  rig.time().advance(3500ms);
  ASSERT_EQ(rig.units().count(Kind::Poll), 3u);
  ASSERT_EQ(rig.published().size(), 2u);
  EXPECT_EQ(rig.published()[1].at, 3000ms);
}

// --- Rescan and adopt -----------------------------------------------------

TEST(RunLoop, RescanWhileConnectedGoesStraightToTheNetwork) {
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  // The search lasts a second so that the loop is still in it when the snapshot is looked at.
  rig.units().search_next({.takes = 1s, .found = found({})});
  rig.start();
  rig.time().advance(500ms);
  rig.session().rescan();
  rig.time().settle();
  EXPECT_EQ(rig.last().phase, Phase::searching);
  // The old unit leaves the display as soon as the search begins, unlike after a loss, where it
  // stays on show.
  EXPECT_FALSE(rig.last().device || rig.last().status);
  EXPECT_FALSE(rig.session().device().has_value());
  // Asking for a search while a unit is connected means looking for others, so its known address
  // is not tried first; that would simply connect to it again.
  EXPECT_EQ(rig.units().count(Kind::Identify), 1u);  // the start's probe only
  EXPECT_EQ(times(rig.units().calls(Kind::FindUnits)), (std::vector<milliseconds>{500ms}));
  EXPECT_EQ(times(rig.units().calls(Kind::Reset)), (std::vector<milliseconds>{0ms, 500ms}));
}

// A request by hand goes back to the first, shortest wait. The opening search fails at 250 and the
// second, begun at 8250, fails at 8500 with a deadline at 23500. The rescan at 9000 makes its two
// tries by 9250 and then waits 8 seconds, not the 30 that would have come next.
TEST(RunLoop, RescanWhileWaitingStartsOverAtAttemptZero) {
  SessionRig rig({.remembered = UNIT});  // never answers
  rig.start();
  rig.time().advance(9s);  // the second search has failed: a 15 s wait
  ASSERT_EQ(rig.last().phase, Phase::notFound);
  const std::uint64_t w = rig.time().wall_start_ms();
  EXPECT_EQ(*rig.last().retryAt, w + 8500 + 15000);
  const auto probes_before = rig.units().count(Kind::Identify);

  rig.session().rescan();
  rig.time().settle();
  rig.time().advance(250ms);
  ASSERT_EQ(rig.last().phase, Phase::notFound);
  // The known address was tried again, and the wait is the first one's.
  EXPECT_EQ(rig.units().count(Kind::Identify), probes_before + 2);
  ASSERT_TRUE(rig.last().retryAt);
  EXPECT_EQ(*rig.last().retryAt, w + 9250 + 8000);
  // Guards the look at the last publication but one below, which would otherwise reach in front of
  // the list.
  ASSERT_GE(phases(rig).size(), 2u);
  EXPECT_EQ(phases(rig).end()[-2], Phase::searching);
}

// Outside the connected phase a rescan does begin with the known addresses. The first part does it
// while the user is choosing, the second in the middle of a search.
TEST(RunLoop, RescanWhileChoosingOrSearchingProbesTheKnownAddresses) {
  const DeviceAddr configured = session_addr("10.0.0.5");
  {
    SessionRig rig({.configured = configured});
    rig.units().search_next(
        {.found = found({{UNIT, session_status(1)}, {OTHER, session_status(2)}})});
    rig.units().search_always({.takes = 1h, .found = found({})});
    rig.start();
    ASSERT_TRUE(rig.until_phase(Phase::choosing, 1s));
    rig.time().run_until(rig.time().start() + 1s);
    rig.session().rescan();
    rig.time().settle();
    EXPECT_EQ(rig.last().phase, Phase::searching);
    EXPECT_TRUE(rig.last().candidates.empty());
    // The opening search tried the address at 0 and 250. The probe at 1000 belongs to the rescan,
    // and its second try is not due yet because the clock has not moved since.
    EXPECT_EQ(times(rig.units().calls(Kind::Identify)),
              (std::vector<milliseconds>{0ms, 250ms, 1000ms}));
  }
  {
    SessionRig rig({.configured = configured});
    rig.units().search_always({.takes = 20s, .found = found({{UNIT, session_status(1)}})});
    rig.start();
    rig.time().advance(2s);
    rig.session().rescan();
    rig.time().settle();
    const auto searches = rig.units().calls(Kind::FindUnits);
    ASSERT_EQ(searches.size(), 1u);  // the new one is still probing the known address
    // The running search is cut off when the rescan arrives; it does not get to finish its 20
    // seconds.
    EXPECT_EQ(searches[0].cancelled_at, 2000ms);
    EXPECT_EQ(times(rig.units().calls(Kind::Identify)),
              (std::vector<milliseconds>{0ms, 250ms, 2000ms}));
    rig.time().advance(250ms);
    // The second search starts after the two tries at 2000 and 2250, and so at 2250 and not at the
    // moment of the rescan.
    EXPECT_EQ(times(rig.units().calls(Kind::FindUnits)),
              (std::vector<milliseconds>{250ms, 2250ms}));
  }
}

// An adoption in mid-search must cancel the search and connect without waiting for it. The
// scripted search also sends one more progress note at 5 s, long after it was cancelled, to check
// that late news from it is ignored.
TEST(RunLoop, AdoptDuringASearchAbandonsItAtOnce) {
  logging::Capture log;
  SessionRig rig;
  rig.units().search_next({.notes = {{0ms, 0, 254}, {500ms, 100, 254}},
                           .takes = 20s,
                           .found = found({{OTHER, session_status(2)}}),
                           .straggler = SessionFakeUnits::Note{5s, 200, 254}});
  rig.units().poll_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  rig.start();
  rig.time().advance(1s);
  ASSERT_TRUE(rig.last().scan.has_value());
  rig.session().adopt({UNIT, session_status(1)});
  rig.time().settle();

  const auto searches = rig.units().calls(Kind::FindUnits);
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].cancelled_at, 1000ms);
  EXPECT_EQ(rig.last().phase, Phase::connected);
  EXPECT_EQ(rig.published().back().at, 1000ms);
  EXPECT_EQ(rig.last().device, UNIT);
  EXPECT_FALSE(rig.last().scan.has_value());
  EXPECT_EQ(rig.store().writes, (std::vector<DeviceAddr>{UNIT}));

  // A sweep probe that finishes late publishes nothing into the new phase.
  rig.time().advance(10s);
  for (const auto& p : rig.published()) {
    // Progress published before the adoption at 1000 ms is legitimate and is left out of the
    // check.
    if (p.at < 1000ms) continue;
    EXPECT_FALSE(p.snapshot.scan.has_value()) << ms(p.at).count();
  }
  // A search that was cut off has no result, so none may be logged.
  for (const auto& l : lines(log)) EXPECT_EQ(l.find("Search found"), std::string::npos) << l;
}

TEST(RunLoop, AbandonedProbeThatEndsAsAFailureGoesNoFurther) {
  logging::Capture log;
  SessionRig rig({.remembered = UNIT});
  // Makes a cancelled probe end like an ordinary failed one. The loop then has to notice by itself
  // that a message is waiting; treating the failure as real would bring a second try 250 ms later
  // and then a search.
  rig.units().cancel_as_failure = true;
  rig.units().identify_always(UNIT, SessionFakeUnits::timeout(3000ms));
  rig.units().poll_always(OTHER, SessionFakeUnits::ok(session_status(2)));
  rig.start();
  // The probe lasts 3 seconds, so at this point it is still under way.
  rig.time().advance(1s);
  rig.session().adopt({OTHER, session_status(2)});
  rig.time().advance(10s);
  EXPECT_EQ(rig.last().device, OTHER);
  // No retry, no second probe, no search after the adopt.
  EXPECT_EQ(rig.units().count(Kind::Identify), 1u);
  EXPECT_EQ(rig.units().count(Kind::FindUnits), 0u);
  EXPECT_EQ(lines(log), (std::vector<std::string>{"Connected to the Helix at 10.0.0.12."}));
}

// In both phases an adoption takes effect at once and skips probing and searching. The first part
// ends a wait early, the second moves from one connected unit to another.
TEST(RunLoop, AdoptWhileWaitingOrConnected) {
  {
    SessionRig rig;
    rig.start();
    ASSERT_EQ(rig.last().phase, Phase::notFound);
    rig.time().advance(2s);
    rig.session().adopt({UNIT, session_status(1)});
    rig.time().settle();
    EXPECT_EQ(rig.last().phase, Phase::connected);
    EXPECT_EQ(rig.published().back().at, 2000ms);
    // The time of the next search goes away with the wait it belonged to.
    EXPECT_FALSE(rig.last().retryAt.has_value());
  }
  {
    SessionRig rig({.remembered = UNIT});
    rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
    // Differs from the status passed in with the adoption, so seeing 7 below proves that the new
    // unit was really polled.
    rig.units().poll_always(OTHER, SessionFakeUnits::ok(session_status(7)));
    rig.start();
    rig.time().advance(1500ms);
    rig.session().adopt({OTHER, session_status(2)});
    rig.time().advance(1000ms);
    EXPECT_EQ(rig.last().device, OTHER);
    EXPECT_EQ(rig.last().status, session_status(7));
    // No search, no dropped connections: straight to the other unit.
    EXPECT_EQ(rig.units().count(Kind::FindUnits), 0u);
    EXPECT_EQ(rig.units().count(Kind::Reset), 1u);
    const auto polls = rig.units().calls(Kind::Poll);
    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(polls[1].addr, OTHER);
    // The interval starts afresh with the adoption: 1500 + 1000 = 2500, not the 2000 that the
    // first unit's schedule would have given.
    EXPECT_EQ(ms(polls[1].at), 2500ms);
    EXPECT_EQ(rig.store().writes, (std::vector<DeviceAddr>{OTHER}));
  }
}

// Messages wait for a running poll to finish, whereas a search or a probe is cut short. Both are
// sent at 1200, and the poll that began at 1000 ends at 1800, where the two are handled one after
// the other. The second does not swallow the first, so the searching phase is published even
// though the adoption ends it at the same instant.
TEST(RunLoop, ControlMessagesSentTogetherAreAllHandledInOrder) {
  SessionRig rig({.remembered = UNIT});
  rig.units().identify_always(UNIT, SessionFakeUnits::ok(session_status(1)));
  rig.units().poll_replies(UNIT, {SessionFakeUnits::ok(session_status(1), 800ms)});
  rig.start();
  rig.time().advance(1200ms);  // busy polling
  rig.session().rescan();
  rig.session().adopt({OTHER, session_status(2)});
  rig.time().advance(1000ms);
  EXPECT_EQ(phases(rig), (std::vector<Phase>{Phase::connected, Phase::searching, Phase::connected}));
  EXPECT_EQ(rig.last().device, OTHER);
  EXPECT_EQ(rig.published()[1].at, 1800ms);
  EXPECT_EQ(rig.published()[2].at, 1800ms);
}

// --- Progress -------------------------------------------------------------

TEST(RunLoop, SearchProgressIsThrottledPerSweep) {
  SessionRig rig;
  // Two sweeps, each note with its time, the number scanned and the total. Notes 20 ms and 10 ms
  // after the last published one are dropped, while 90 ms is long enough. The second sweep starts
  // at the same instant as the first one ends, and its last note comes 10 ms later.
  rig.units().search_next({.notes = {{0ms, 0, 254},
                                     {20ms, 1, 254},
                                     {90ms, 2, 254},
                                     {100ms, 3, 254},
                                     {200ms, 254, 254},
                                     {200ms, 0, 3},
                                     {210ms, 3, 3}},
                           .takes = 300ms,
                           .found = found({})});
  rig.start();
  rig.time().advance(1s);
  std::vector<std::tuple<milliseconds, std::uint64_t, std::uint64_t>> scans;
  for (const auto& p : rig.published()) {
    // Skips publications without progress, such as the one that ends the search.
    if (!p.snapshot.scan) continue;
    EXPECT_EQ(p.snapshot.scan->networks, (std::vector<std::string>{"127.0.0.0/24", "127.0.1.0/24"}));
    EXPECT_EQ(p.snapshot.phase, Phase::searching);
    scans.emplace_back(ms(p.at), p.snapshot.scan->scanned, p.snapshot.scan->total);
  }
  // The last two entries would both be too soon under the time limit alone. The opening of a new
  // sweep and a completed one go out regardless, so the display does not stop short of the total.
  EXPECT_EQ(scans, (std::vector<std::tuple<milliseconds, std::uint64_t, std::uint64_t>>{
                       {0ms, 0, 254}, {90ms, 2, 254}, {200ms, 254, 254}, {200ms, 0, 3}, {210ms, 3, 3}}));
  EXPECT_EQ(rig.last().phase, Phase::notFound);
  // Progress belongs to the search and must not be left over in the wait that follows.
  EXPECT_FALSE(rig.last().scan.has_value());
}

}  // namespace
