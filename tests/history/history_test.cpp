// ctest-label: history
#include "history/history.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/temp_dir.hpp"
#include "logging/log.hpp"

namespace {

namespace fs = std::filesystem;
using history::NowPlaying;
using history::Play;

// Each test's own folder.
struct TempDir : kit::TempDir {
  TempDir() : kit::TempDir("dorvane-history") {}
};

using kit::read_file;
using kit::write_file;

// A clock the test sets by hand.
struct FakeClock {
  // Shared, so the function handed to a History sees later calls to `set` and keeps the counter
  // alive by itself. `clock` copies the pointer into its lambda for that reason.
  std::shared_ptr<std::atomic<std::uint64_t>> ms = std::make_shared<std::atomic<std::uint64_t>>(0);
  history::Clock clock() const {
    return [ms = ms] { return ms->load(); };
  }
  void set(std::uint64_t t) const { ms->store(t); }
};

NowPlaying playing(std::optional<std::string> track, std::optional<std::string> artist = std::nullopt,
                   std::optional<std::string> album = std::nullopt,
                   std::optional<std::string> source = std::nullopt) {
  return NowPlaying{true, std::move(track), std::move(artist), std::move(album), std::move(source)};
}

// A status repeats the last entry when track, artist and album all match and less than 1,800,000
// ms (30 minutes) have passed since it. The source plays no part in the comparison, and a missing
// artist differs from a present one. A clock that went back still counts as inside the window: a
// plain unsigned difference would wrap to a huge number and record the song twice.
TEST(HistoryRecord, RepeatRule) {
  constexpr std::uint64_t t0 = 1'700'000'000'000;
  struct Case {
    const char* name;
    NowPlaying first;
    std::uint64_t later;  // when the second status comes
    NowPlaying second;
    bool recorded;
  };
  const NowPlaying song = playing("Song", "Artist", "Album", "CD");
  const std::vector<Case> cases{
      {"same, just inside the window", song, t0 + 1'799'999, song, false},
      {"same, window over", song, t0 + 1'800'000, song, true},
      {"other artist", song, t0 + 1, playing("Song", "Other", "Album", "CD"), true},
      {"artist gone", song, t0 + 1, playing("Song", std::nullopt, "Album", "CD"), true},
      {"album added", playing("Song", "Artist"), t0 + 1, playing("Song", "Artist", "Album"), true},
      {"other track", song, t0 + 1, playing("Song 2", "Artist", "Album", "CD"), true},
      {"case counts", song, t0 + 1, playing("song", "Artist", "Album", "CD"), true},
      {"other source ignored", song, t0 + 1, playing("Song", "Artist", "Album", "Radio"), false},
      {"no artist or album either time", playing("Song"), t0 + 1, playing("Song"), false},
      {"clock went back", song, t0 - 5'000'000, song, false},
  };
  for (const auto& c : cases) {
    // A fresh folder and History for each case, since an entry left by the previous case would
    // itself count as the last play.
    TempDir dir;
    FakeClock clock;
    history::History h(dir.path(), clock.clock());
    clock.set(t0);
    h.record(c.first);
    clock.set(c.later);
    h.record(c.second);
    const auto plays = h.read();
    ASSERT_EQ(plays.size(), c.recorded ? 2u : 1u) << c.name;
    EXPECT_EQ(plays[0].at, t0) << c.name;
    if (c.recorded) {
      EXPECT_EQ(plays[1], (history::offered_play(c.second, c.later))) << c.name;
      EXPECT_EQ(h.last(), plays[1]) << c.name;
    } else {
      // The repeat leaves the last entry as it was, with its time still at t0 rather than moved to
      // the later status.
      EXPECT_EQ(h.last(), plays[0]) << c.name;
    }
  }
}

TEST(HistoryRecord, WritesOneLinePerEntryIntoAFolderItCreates) {
  TempDir dir;
  FakeClock clock;
  const fs::path folder = dir.path() / "a" / "b";
  // Neither `a` nor `b` exists yet, so recording has to create both levels.
  history::History h(folder, clock.clock());
  clock.set(1000);
  h.record(playing("One"));
  clock.set(2000);
  h.record(playing("Two & more", "Art\xc3\xa9", "Al", "SD"));
  // The comparison is byte for byte: it fixes the key order, null for missing fields, unescaped
  // `&` and UTF-8, and a newline after the last entry too.
  EXPECT_EQ(read_file(folder / "listening-log.jsonl"),
            "{\"at\":1000,\"track\":\"One\",\"artist\":null,\"album\":null,\"source\":null}\n"
            "{\"at\":2000,\"track\":\"Two & more\",\"artist\":\"Art\xc3\xa9\",\"album\":\"Al\","
            "\"source\":\"SD\"}\n");
  EXPECT_EQ(fs::status(folder / "listening-log.jsonl").permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

// A paused track and a playing status without a track name are both passed over before anything
// touches the disk, so not even an empty file appears.
TEST(HistoryRecord, NothingWithoutAPlayingTrack) {
  TempDir dir;
  history::History h(dir.path(), [] { return std::uint64_t{5}; });
  h.record(NowPlaying{false, "Paused", "A", "B", "CD"});
  h.record(NowPlaying{true, std::nullopt, "A", "B", "CD"});
  EXPECT_FALSE(fs::exists(h.path()));
  EXPECT_EQ(h.last(), std::nullopt);
}

TEST(HistoryRecord, AFailedWriteIsLoggedOnceAndStillCounts) {
  TempDir dir;
  write_file(dir.path() / "blocked", "x");  // a plain file where the folder should be
  FakeClock clock;
  // The folder's path is taken by a plain file, so the write fails whatever permissions the test
  // runs with.
  history::History h(dir.path() / "blocked", clock.clock());
  logging::Capture capture;

  clock.set(10);
  h.record(playing("Song"));
  // One minute later is well inside the repeat window. The entry that failed to reach the disk is
  // still the last one in memory, so the second call stops at the repeat rule and logs no second
  // warning.
  clock.set(10 + 60'000);
  h.record(playing("Song"));  // a repeat of what could not be written: not tried again

  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, logging::Level::Warn);
  EXPECT_EQ(lines[0].target, "dorvane_lib::history");
  const std::string prefix = "Could not write to the listening log: ";
  // The system's reason follows the prefix. Its wording is not fixed here, only that there is one.
  ASSERT_GT(lines[0].message.size(), prefix.size()) << lines[0].message;
  EXPECT_EQ(lines[0].message.substr(0, prefix.size()), prefix);
  EXPECT_EQ(h.last(), (Play{10, "Song", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(read_file(dir.path() / "blocked"), "x");
}

// Comparing with the last entry and replacing it have to be one step under a lock. If they were
// separate, several of the eight threads could find no last entry and each write a line. Ten
// rounds give that overlap more chances to show.
TEST(HistoryRecord, ConcurrentRecordingsOfOneTrackWriteOneLine) {
  for (int round = 0; round < 10; ++round) {
    TempDir dir;
    history::History h(dir.path(), [] { return std::uint64_t{42}; });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        h.record(playing("Song", "Artist"));
      });
    go.store(true);
    for (auto& t : threads) t.join();
    EXPECT_EQ(h.read().size(), 1u) << "round " << round;
  }
}

TEST(HistoryLoad, LastGoodLineIsTheLastEntryAfterARestart) {
  TempDir dir;
  // The third line breaks off in the middle of a string, as an interrupted write would leave it.
  // It is skipped, which makes the second line the last entry, and the `&amp;` in that line is
  // read as a plain `&`.
  write_file(dir.path() / "listening-log.jsonl",
             "{\"at\":100,\"track\":\"Old\",\"artist\":null,\"album\":null,\"source\":null}\n"
             "{\"at\":200,\"track\":\"Tom &amp; Jerry\",\"artist\":\"A\",\"album\":null,\"source\":\"CD\"}\n"
             "{\"at\":300,\"track\":\"torn");
  FakeClock clock;
  // One millisecond short of 30 minutes after the entry at 200, so the rule still applies to an
  // entry known only from the file.
  clock.set(200 + 1'799'999);
  history::History h(dir.path(), clock.clock());
  EXPECT_EQ(h.last(), (Play{200, "Tom & Jerry", "A", std::nullopt, "CD"}));
  h.record(playing("Tom & Jerry", "A", std::nullopt, "Radio"));
  // Still the two good lines: the repeat added nothing, although its source differs, and the torn
  // line is not counted.
  EXPECT_EQ(h.read().size(), 2u);

  TempDir empty;
  EXPECT_EQ(history::History(empty.path()).last(), std::nullopt);
  EXPECT_TRUE(history::load_history(empty.path())->read().empty());
}

TEST(HistoryLoad, AFolderInPlaceOfTheFileIsAnEmptyHistory) {
  TempDir dir;
  // The inner folder keeps the directory from being empty, so a plain delete cannot remove it, and
  // the last check can tell whether its contents were touched.
  fs::create_directories(dir.path() / "listening-log.jsonl" / "inside");
  FakeClock clock;
  const auto h = history::load_history(dir.path(), clock.clock());
  EXPECT_EQ(h->last(), std::nullopt);
  EXPECT_TRUE(h->read().empty());
  EXPECT_EQ(json::dump(history::history_reply(*h, std::nullopt)), "[]");

  // Capturing starts only now, so the single line expected below comes from the recording and not
  // from loading.
  logging::Capture capture;
  clock.set(10);
  h->record(playing("Song"));
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "Could not write to the listening log: Is a directory");
  // Clearing answers null even though the directory stays in place, and it forgets the entry that
  // the failed recording left in memory.
  EXPECT_EQ(json::dump(history::clear_history(*h)), "null");
  EXPECT_EQ(h->last(), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir.path() / "listening-log.jsonl" / "inside"));
}

// Without a limit the reply stops at 500 of the 502 entries, T501 down to T2. The oldest line
// carries the largest time, 9,999,999, so sorting by `at` would wrongly put T0 first.
TEST(HistoryReply, NewestFirstByFileOrderWithALimit) {
  TempDir dir;
  std::string file;
  for (int i = 0; i < 502; ++i)
    file += "{\"at\":" + std::to_string(i == 0 ? 9'999'999 : i) + ",\"track\":\"T" +
            std::to_string(i) + "\",\"artist\":null,\"album\":null,\"source\":null}\n";
  write_file(dir.path() / "listening-log.jsonl", file);
  history::History h(dir.path());

  const auto all = history::newest_first(h, std::nullopt);
  ASSERT_EQ(all.size(), 500u);
  EXPECT_EQ(all.front().track, "T501");
  EXPECT_EQ(all.back().track, "T2");
  EXPECT_EQ(history::newest_first(h, 1000).size(), 502u);
  EXPECT_EQ(history::newest_first(h, 1000).back().track, "T0");  // file order, not `at`
  // Zero is a real limit that yields an empty list; only a missing limit means the default of 500.
  EXPECT_EQ(json::dump(history::history_reply(h, 0)), "[]");
  EXPECT_EQ(json::dump(history::history_reply(h, 2)),
            "[{\"at\":501,\"track\":\"T501\",\"artist\":null,\"album\":null,\"source\":null},"
            "{\"at\":500,\"track\":\"T500\",\"artist\":null,\"album\":null,\"source\":null}]");

  TempDir empty;
  EXPECT_EQ(json::dump(history::history_reply(history::History(empty.path()), std::nullopt)), "[]");
}

TEST(HistoryClear, DeletesTheFileAndForgetsTheLastEntry) {
  TempDir dir;
  FakeClock clock;
  history::History h(dir.path(), clock.clock());
  clock.set(1000);
  h.record(playing("Song"));
  ASSERT_TRUE(fs::exists(h.path()));

  EXPECT_TRUE(history::clear_history(h).is_null());
  EXPECT_FALSE(fs::exists(h.path()));
  EXPECT_EQ(h.last(), std::nullopt);
  EXPECT_TRUE(history::clear_history(h).is_null());  // nothing left to delete

  // Only a second after the first play, so the repeat rule would hold this one back if clearing
  // had removed the file but kept the last entry in memory.
  clock.set(2000);
  h.record(playing("Song"));  // still playing: recorded again at once
  EXPECT_EQ(h.read(), (std::vector<Play>{{2000, "Song", std::nullopt, std::nullopt, std::nullopt}}));
}

}  // namespace
