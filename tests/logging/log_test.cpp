// ctest-label: client
#include "logging/log.hpp"

#include <gtest/gtest.h>

namespace {

// The capture has to exist before the first line is logged. It holds the Debug line too, although
// the next test shows Debug switched off when no capture is alive.
TEST(Log, CaptureSeesLinesWithTargetAndLevel) {
  logging::Capture capture;
  logging::info("dorvane_lib::store", "Saved.");
  logging::debug("dorvane_lib::helix::client", "getStatus: x Trying again.");
  const std::vector<logging::Line> expected{
      {logging::Level::Info, "dorvane_lib::store", "Saved."},
      {logging::Level::Debug, "dorvane_lib::helix::client", "getStatus: x Trying again."}};
  EXPECT_EQ(capture.lines(), expected);
  EXPECT_EQ(capture.lines("dorvane_lib::store").size(), 1u);
}

// Runs without a capture, so it sees the plain default level.
TEST(Log, DebugIsDroppedAtInfo) {
  EXPECT_FALSE(logging::enabled(logging::Level::Debug));
  EXPECT_TRUE(logging::enabled(logging::Level::Info));
}

}  // namespace
