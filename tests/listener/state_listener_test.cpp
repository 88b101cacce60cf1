// ctest-label: history
#include "listener/state_listener.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/history.hpp"
#include "kit/temp_dir.hpp"
#include "logging/log.hpp"

namespace {

using helix::model::Status;
using helix::session::Phase;
using helix::session::Snapshot;

// Keeps every call in order, so a test that compares the whole vector fails on a wrong text, a
// missing update and a second update alike.
struct FakeTray : listener::Tray {
  std::vector<std::string> texts, tooltips;
  void set_now_text(const std::string& t) override { texts.push_back(t); }
  void set_tooltip(const std::string& t) override { tooltips.push_back(t); }
};

// A missing track or artist is passed as nullopt, not as an empty string. With on set to false the
// status still carries its texts, which is how these tests say paused.
Status playing(std::optional<std::string> track, std::optional<std::string> artist, bool on = true) {
  Status s;
  s.playing = on;
  s.track = std::move(track);
  s.artist = std::move(artist);
  s.album = "Album";
  return s;
}

// A device is filled in only when a status is given, so a searching snapshot has neither, while a
// reconnecting one can still carry the last known status together with its device.
Snapshot snapshot(Phase phase, std::optional<Status> status) {
  Snapshot s;
  s.phase = phase;
  if (status) s.device = helix::model::DeviceAddr{"10.0.0.5", 80};
  s.status = std::move(status);
  return s;
}

class StateListener : public ::testing::Test {
 protected:
  // The clock is a lambda that reads now_ at each call, so a test moves the history's time just by
  // changing the member.
  void SetUp() override {
    history_ = std::make_shared<history::History>(dir_, [this] { return now_; });
  }

  // Counts what is really on disk. A log that does not exist yet leaves the stream failed, getline
  // gives nothing and the count is 0, so no check for the file is needed first.
  std::size_t lines() const {
    std::ifstream in(dir_ / "listening-log.jsonl");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  // Must stay above dir_, whose initialiser reads it, and above history_: members are destroyed in
  // reverse order, so this one outlives the fixture's own pointer to the history.
  kit::TempDir temp_{"dorvane-listener"};
  std::filesystem::path dir_ = temp_.path();
  std::uint64_t now_ = 1'700'000'000'000;
  std::shared_ptr<history::History> history_;
};

TEST_F(StateListener, TrayTextFollowsPhaseAndStatus) {
  struct Case {
    Snapshot snap;
    std::string text;
  };
  // The phase is judged first: a reconnecting snapshot with a full status still reads as not
  // connected. Next the track decides, so an artist alone counts as nothing playing. Pausing does
  // not change the text.
  const Case cases[] = {
      {snapshot(Phase::searching, std::nullopt), "Not connected to a Viroziv"},
      {snapshot(Phase::reconnecting, playing("Song", "Band")), "Not connected to a Viroziv"},
      {snapshot(Phase::connected, playing(std::nullopt, "Band")), "Nothing playing"},
      {snapshot(Phase::connected, playing("Song", std::nullopt)), "Song"},
      {snapshot(Phase::connected, playing("Song", "Band", false)), "Song \u2014 Band"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listener::tray_text(c.snap), c.text);
    auto tray = std::make_shared<FakeTray>();
    // A null history is accepted here, which lets the texts be tested without any file. The
    // listener is built anew for each case and called once, hence exactly one text and one
    // tooltip.
    listener::state_listener(nullptr, tray, [](auto, auto&) { return std::expected<void, std::string>{}; })(c.snap);
    EXPECT_EQ(tray->texts, std::vector<std::string>{c.text});
    EXPECT_EQ(tray->tooltips, std::vector<std::string>{"Dorvane\n" + c.text});
  }
}

TEST_F(StateListener, OffersEveryStatusToTheHistoryAndEmitsInOrder) {
  auto tray = std::make_shared<FakeTray>();
  std::vector<std::string> events;
  std::vector<std::string> texts;
  auto listen = listener::state_listener(history_, tray, [&](std::string_view name, const std::string& text) {
    // Parsing the payload here also proves that each emitted text is valid JSON with a phase.
    events.push_back(std::string(name) + " " + json::parse(text).value()["phase"].get<std::string>());
    texts.push_back(text);
    return std::expected<void, std::string>{};
  });
  listen(snapshot(Phase::searching, std::nullopt));
  EXPECT_EQ(lines(), 0u);
  listen(snapshot(Phase::connected, playing("Song", "Band", false)));  // paused
  EXPECT_EQ(lines(), 0u);
  listen(snapshot(Phase::connected, playing("Song", "Band")));
  EXPECT_EQ(lines(), 1u);
  // A minute passes, so the repeated song arrives with a new time and must still add no line.
  now_ += 60'000;
  // Lost: the stale status is offered again and is a repeat.
  listen(snapshot(Phase::reconnecting, playing("Song", "Band")));
  EXPECT_EQ(lines(), 1u);
  listen(snapshot(Phase::connected, playing("Other", "Band")));
  EXPECT_EQ(lines(), 2u);
  // Five snapshots give five events though only two lines were written: what the history does with
  // a status has no effect on the emit.
  EXPECT_EQ(events, (std::vector<std::string>{"helix:state searching", "helix:state connected",
                                              "helix:state connected", "helix:state reconnecting",
                                              "helix:state connected"}));
  // The payload is the snapshot's own text.
  EXPECT_EQ(texts.back(), json::dump(snapshot(Phase::connected, playing("Other", "Band")).to_json()));
}

TEST_F(StateListener, AFailedEmitIsLogged) {
  logging::Capture capture;
  // The tray is null this time, and the emit's failure must come out as one warning and not stop
  // the listener.
  auto listen = listener::state_listener(history_, nullptr, [](auto, auto&) {
    return std::expected<void, std::string>(std::unexpect, "the window is gone");
  });
  listen(snapshot(Phase::searching, std::nullopt));
  const auto warned = capture.lines("dorvane_lib");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].level, logging::Level::Warn);
  EXPECT_EQ(warned[0].message, "Could not update the interface: the window is gone");
}

}  // namespace
