// ctest-label: history
#include "history/play.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using history::Play;

// The literals fix the exact bytes of a line: members in a set order, no spaces, a missing text
// written as null rather than left out, and one closing newline.
TEST(PlayLine, CompactKeysInOrderWithNulls) {
  EXPECT_EQ(history::to_line(Play{5, "T", std::nullopt, std::nullopt, std::nullopt}),
            "{\"at\":5,\"track\":\"T\",\"artist\":null,\"album\":null,\"source\":null}\n");
  // The largest 64-bit time must come out digit for digit; going through a double would round it
  // up to 18446744073709551616. The two UTF-8 bytes of the accented letter stay raw, while the
  // quote and the newline are escaped, so a play never spreads over two lines.
  EXPECT_EQ(history::to_line(Play{18446744073709551615ULL, "Caf\xc3\xa9 \"x\"\n", "A", "B", "CD"}),
            "{\"at\":18446744073709551615,\"track\":\"Caf\xc3\xa9 \\\"x\\\"\\n\",\"artist\":\"A\","
            "\"album\":\"B\",\"source\":\"CD\"}\n");
  // What is written reads back as it was.
  const Play p{7, "T", "A", std::nullopt, "Radio"};
  const std::string line = history::to_line(p);
  // parse_line is handed the text without the newline that to_line appended, hence the view one
  // character short.
  EXPECT_EQ(history::parse_line(std::string_view(line).substr(0, line.size() - 1)), p);
}

TEST(PlayOffer, OnlyAPlayingStatusWithATrack) {
  using history::NowPlaying;
  EXPECT_EQ(history::offered_play(NowPlaying{false, "T", "A", "B", "CD"}, 9), std::nullopt);
  EXPECT_EQ(history::offered_play(NowPlaying{true, std::nullopt, "A", "B", "CD"}, 9), std::nullopt);
  EXPECT_EQ(history::offered_play(NowPlaying{true, "T", std::nullopt, std::nullopt, std::nullopt}, 9),
            (Play{9, "T", std::nullopt, std::nullopt, std::nullopt}));
  // An empty track text still counts as a track; only a missing one, as two lines up, withholds
  // the play.
  EXPECT_EQ(history::offered_play(NowPlaying{true, "", "A", "B", "CD"}, 9), (Play{9, "", "A", "B", "CD"}));
}

TEST(PlayLog, KeepsExactlyTheGoodLines) {
  // Only the lines at 1, 6, 7, 9 and 10 may survive, so a bad line costs itself and none of its
  // neighbours.
  const std::string file =
      "{\"at\":1,\"track\":\"A\",\"artist\":null,\"album\":null,\"source\":null}\n"
      "\n"
      "   \t \n"
      "plain text\n"
      "{\"at\":2,\"artist\":\"x\"}\n"                      // no track
      "{\"track\":\"B\"}\n"                                // no at
      "{\"at\":3,\"track\":\"B\",\"track\":\"C\"}\n"        // key given twice
      "{\"at\":3,\"track\":\"B\",\"x\":1,\"x\":2}\n"        // unknown key given twice
      "{\"at\":4.0,\"track\":\"D\"}\n"                     // float at
      "{\"at\":-4,\"track\":\"D\"}\n"                      // negative at
      "{\"at\":\"4\",\"track\":\"D\"}\n"                   // at as text
      "{\"at\":18446744073709551616,\"track\":\"D\"}\n"    // beyond 64 bits
      "{\"at\":5,\"track\":\"E\"} x\n"                     // trailing text
      "{\"at\":5,\"track\":\"E\"}{\"at\":5,\"track\":\"E\"}\n"
      "[{\"at\":5,\"track\":\"E\"}]\n"
      "{\"at\":5,\"track\":12}\n"                          // track of another type
      "{\"at\":5,\"track\":\"E\",\"album\":5}\n"
      "{\"at\":5,\"track\":\"E\",\"source\":false}\n"
      "{\"at\":5,\"track\":\"E\"\n"                        // torn
      "{\"at\":6,\"track\":\"F\",\"artist\":\"G\"}\r\n"    // CRLF
      "{\"at\":7,\"track\":\"bad \xff byte\"}\n"           // invalid byte inside a text
      "{\"at\":8,\xff\"track\":\"H\"}\n"                   // invalid byte between members
      "{\"at\":9,\"track\":\"I\",\"more\":[{\"k\":1,\"k\":2}],\"source\":\"S\"} \t\n"
      "{\"at\":10,\"track\":\"J\",\"album\":\"K\"}";        // last line without "\n"
  // The invalid byte at 7 sits inside a text and becomes U+FFFD (EF BF BD), whereas the one at 8
  // stands between members and sinks its line. The line at 9 stays although a key repeats, because
  // the repeat is inside a nested object and not among the play's own members.
  const std::vector<Play> expected{
      {1, "A", std::nullopt, std::nullopt, std::nullopt},
      {6, "F", "G", std::nullopt, std::nullopt},
      {7, "bad \xef\xbf\xbd byte", std::nullopt, std::nullopt, std::nullopt},
      {9, "I", std::nullopt, std::nullopt, "S"},
      {10, "J", std::nullopt, "K", std::nullopt},
  };
  EXPECT_EQ(history::parse_log(file), expected);
  EXPECT_TRUE(history::parse_log("").empty());
  EXPECT_TRUE(history::parse_log("\n\r\n").empty());
}

TEST(PlayLog, DecodesEntitiesExceptInTheSource) {
  const auto plays = history::parse_log(
      "{\"at\":1,\"track\":\"Tom &amp; Jerry\",\"artist\":\"A &lt;B&gt;\",\"album\":\"It&#39;s\","
      "\"source\":\"R&amp;B FM\"}\n");
  // Stops the test here on a wrong count, since plays[0] on an empty list would be undefined.
  ASSERT_EQ(plays.size(), 1u);
  // The source keeps its "&amp;" as written, while track, artist and album are decoded, numeric
  // entities such as "&#39;" included.
  EXPECT_EQ(plays[0], (Play{1, "Tom & Jerry", "A <B>", "It's", "R&amp;B FM"}));
}

}  // namespace
