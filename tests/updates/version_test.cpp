// ctest-label: updates
// Release versions: what reads as one, and the order that decides whether a
// release is newer than the running program.
#include "updates/version.hpp"

#include <gtest/gtest.h>

namespace {

using updates::parse_version;

TEST(Version, ReadsOnlyWholeVersions) {
  // A lone zero is a valid numeric identifier, as in "-0.3.7", and an identifier may consist of
  // hyphens alone.
  for (const char* good : {"0.0.0", "1.0.0-beta.5", "1.0.0-rc.1+build.7", "10.20.30", "1.0.0-0.3.7",
                           "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-alpha.beta"})
    EXPECT_TRUE(parse_version(good)) << good;
  // Leading zeros are refused in the core numbers and in numeric prerelease identifiers.
  // Surrounding whitespace is not trimmed, so callers must strip a trailing newline first. An
  // oversized number is refused rather than wrapped to a smaller one.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01",
                          "1.0.0-beta..5", "1.0.0+", "1.0.0-beta_5", "v1.0.0", " 1.0.0", "1.0.0 ",
                          "1.0.0-beta.5\n", "-1.0.0", "1.0.99999999999999999999"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST(Version, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ladder[] = {"1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                          "1.0.0-beta.2",     "1.0.0-beta.5",  "1.0.0-beta.11",    "1.0.0-rc.1",
                          "1.0.0",            "1.0.1",         "1.1.0",            "2.0.0",
                          "10.0.0"};
  // Only neighbours are compared, so thirteen rungs give twelve pairs, and a new entry must go in
  // at its exact place.
  for (std::size_t i = 0; i + 1 < std::size(ladder); ++i) {
    auto a = *parse_version(ladder[i]);
    auto b = *parse_version(ladder[i + 1]);
    EXPECT_TRUE(a < b) << ladder[i] << " < " << ladder[i + 1];
    EXPECT_TRUE(b > a) << ladder[i + 1] << " > " << ladder[i];
  }
}

TEST(Version, BuildMetadataTakesNoPartInTheOrder) {
  // Versions that differ only in build metadata are equal, so neither counts as newer.
  EXPECT_TRUE(*parse_version("1.0.1+a") == *parse_version("1.0.1+b"));
  EXPECT_TRUE(*parse_version("1.0.0-beta.5+x") == *parse_version("1.0.0-beta.5"));
}

}  // namespace
