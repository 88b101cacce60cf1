// ctest-label: session
// The session's state and its operations, with the run loop not started.
#include "helix/session/session.hpp"

#include <gtest/gtest.h>

#include "kit/session_fakes.hpp"

namespace {

using helix::client::HelixError;
using helix::session::Phase;
using helix::session::Scan;
using helix::session::Snapshot;
using kit::session_addr;
using kit::session_status;
using kit::SessionRig;
using namespace std::chrono_literals;

TEST(SessionState, NewSessionAnswersTheInitialSnapshot) {
  SessionRig rig;
  EXPECT_EQ(json::dump(rig.session().snapshot().to_json()),
            R"({"phase":"searching","device":null,"status":null,"candidates":[],"scan":null,"hint":null,"retryAt":null})");
  EXPECT_EQ(rig.session().snapshot_text(), json::dump(rig.session().snapshot().to_json()));
  EXPECT_TRUE(rig.session().focused());
  EXPECT_TRUE(rig.published().empty());
}

TEST(SessionState, DeviceAnswersOnlyWhileConnectedOrReconnecting) {
  SessionRig rig;
  auto& s = rig.session();
  const auto addr = session_addr("10.0.0.5", 8080);
  const std::pair<Phase, bool> cases[] = {{Phase::searching, false},
                                          {Phase::reconnecting, true},
                                          {Phase::choosing, false},
                                          {Phase::notFound, false},
                                          {Phase::connected, true}};
  for (const auto& [phase, answers] : cases) {
    s.update([&](Snapshot& st) {
      st.phase = phase;
      st.device = addr;
    });
    const auto d = s.device();
    if (answers) {
      ASSERT_TRUE(d.has_value()) << to_string(phase);
      EXPECT_EQ(*d, addr);
    } else {
      ASSERT_FALSE(d.has_value()) << to_string(phase);
      EXPECT_EQ(d.error(), HelixError::not_connected());
      EXPECT_EQ(d.error().message(), "Not connected to a Viroziv.");
    }
  }
  // Connected in name but without a device: still not connected.
  s.update([](Snapshot& st) {
    st.phase = Phase::connected;
    st.device.reset();
  });
  EXPECT_FALSE(s.device().has_value());
}

TEST(SessionState, UpdatePublishesOnlyChangesAndOutsideTheLock) {
  SessionRig rig;
  auto& s = rig.session();
  s.update([](Snapshot&) {});
  s.update([](Snapshot& st) { st.phase = Phase::searching; });
  EXPECT_TRUE(rig.published().empty());

  s.update([](Snapshot& st) {
    st.phase = Phase::connected;
    st.device = session_addr("10.0.0.5");
    st.status = session_status(10);
  });
  ASSERT_EQ(rig.published().size(), 1u);
  EXPECT_EQ(rig.last(), s.snapshot());
  EXPECT_EQ(s.snapshot_text(), json::dump(rig.last().to_json()));

  // The same status again, as a poll would bring it: nothing new.
  s.update([](Snapshot& st) { st.status = session_status(10); });
  EXPECT_EQ(rig.published().size(), 1u);
  s.update([](Snapshot& st) { st.status = session_status(11); });
  EXPECT_EQ(rig.published().size(), 2u);
}

TEST(SessionState, ListenerMayReadTheSession) {
  // A listener that reads the state back would deadlock if it were called
  // with the state lock held.
  SessionRig rig;
  std::vector<Snapshot> read_back;
  rig.on_publish = [&](const Snapshot&) { read_back.push_back(rig.session().snapshot()); };
  rig.session().update([](Snapshot& st) { st.phase = Phase::notFound; });
  ASSERT_EQ(read_back.size(), 1u);
  EXPECT_EQ(read_back[0], rig.last());
}

TEST(SessionState, KnownAddressesInOrderEachOnce) {
  struct Case {
    const char* what;
    std::optional<helix::model::DeviceAddr> configured, device, remembered;
    std::vector<helix::model::DeviceAddr> expected;
  };
  const auto a5 = session_addr("10.0.0.5");
  const auto a5_8080 = session_addr("10.0.0.5", 8080);
  const auto a7 = session_addr("10.0.0.7");
  const Case cases[] = {
      {"none", {}, {}, {}, {}},
      {"configured equals device", a5, a5, a7, {a5, a7}},
      {"other port is another address", a5, {}, a5_8080, {a5, a5_8080}},
      {"all three differ", a7, a5_8080, a5, {a7, a5_8080, a5}},
      {"remembered equals device", {}, a7, a7, {a7}},
      {"remembered only", {}, {}, a7, {a7}},
  };
  for (const auto& c : cases) {
    SessionRig rig({.configured = c.configured, .remembered = c.remembered});
    rig.session().update([&](Snapshot& st) {
      st.phase = Phase::reconnecting;
      st.device = c.device;
    });
    EXPECT_EQ(rig.session().known_addresses(), c.expected) << c.what;
  }
}

TEST(SessionState, ProgressThrottleLetsEdgesThrough) {
  SessionRig rig;
  auto& s = rig.session();
  const std::vector<std::string> nets = {"10.0.0.0/24"};
  std::vector<std::uint64_t> shown;
  const auto note = [&](std::uint64_t scanned) {
    const auto before = rig.published().size();
    s.note_progress(scanned, 100, nets);
    if (rig.published().size() > before) shown.push_back(rig.last().scan->scanned);
  };
  // The stamp starts at the session's creation: a note at once is too soon
  // unless it is an edge.
  note(0);         // t = 0: first of the sweep
  rig.time().advance(20ms);
  note(1);         // 20 ms after the last published: held back
  rig.time().advance(70ms);
  note(2);         // 90 ms: through
  rig.time().advance(10ms);
  note(3);         // 10 ms after: held back
  note(100);       // the last of the sweep: always through
  note(0);         // the next sweep's first: always through
  note(5);         // too soon
  rig.time().advance(80ms);
  note(6);         // exactly 80 ms after: through
  EXPECT_EQ(shown, (std::vector<std::uint64_t>{0, 2, 100, 0, 6}));
  EXPECT_EQ(rig.last().scan, (Scan{6, 100, nets}));
  EXPECT_EQ(rig.last().phase, Phase::searching);
}

TEST(SessionState, ControlMessagesWithoutARunLoopAreHarmless) {
  SessionRig rig;
  rig.session().rescan();
  rig.session().adopt({session_addr("10.0.0.5"), session_status(1)});
  rig.session().wake();
  rig.session().set_focused(false);
  EXPECT_FALSE(rig.session().focused());
  EXPECT_TRUE(rig.published().empty());
}

}  // namespace
