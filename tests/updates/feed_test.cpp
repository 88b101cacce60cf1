// ctest-label: updates
// The feed address a build may name, and the check address built from it.
#include "updates/feed.hpp"

#include <gtest/gtest.h>

#include "kit/temp_dir.hpp"

namespace {

TEST(Feed, TheFeedIsHttpsOrLoopbackAndEndsInLatestJson) {
  for (const char* good : {"https://dorvane.app/releases/latest.json", "https://x.test:8443/a/b/latest.json",
                           "http://127.0.0.1:8080/releases/latest.json", "http://[::1]/latest.json",
                           "http://localhost:9/latest.json", "http://127.1.2.3/latest.json"})
    EXPECT_TRUE(updates::endpoint(good)) << good;
  // localhost.evil.test begins with a loopback name but is another host, so the host has to be
  // compared whole.
  for (const char* bad : {"", "latest.json", "http://dorvane.app/releases/latest.json",
                          "http://192.168.1.5/latest.json", "ftp://dorvane.app/latest.json",
                          "https://dorvane.app/releases/latest.json5", "https://dorvane.app/releases/",
                          "https://dorvane.app/latest.json?channel=beta", "https://dorvane.app/latest.json#x",
                          "https://user@dorvane.app/latest.json", "https:///latest.json",
                          "http://localhost.evil.test/latest.json", "file:///tmp/latest.json"})
    EXPECT_FALSE(updates::endpoint(bad)) << bad;
}

// own=1 appears only when the flag is true and is otherwise left out, not sent as 0. In a
// form-encoded query a bare '+' means a space and '&' starts a new pair, hence %2B and %26.
TEST(Feed, TheCheckAddressAppendsItsPairsInOrder) {
  auto feed = *updates::endpoint("https://dorvane.app/releases/latest.json");
  EXPECT_EQ(std::string(updates::check_url(feed, false, "1.0.0-beta.5").buffer()),
            "https://dorvane.app/releases/latest.json?os=linux&v=1.0.0-beta.5");
  EXPECT_EQ(std::string(updates::check_url(feed, true, "1.0.0-beta.5").buffer()),
            "https://dorvane.app/releases/latest.json?os=linux&v=1.0.0-beta.5&own=1");
  // A version is form-encoded like any value.
  EXPECT_EQ(std::string(updates::check_url(feed, false, "1.0.0+a&b").buffer()),
            "https://dorvane.app/releases/latest.json?os=linux&v=1.0.0%2Ba%26b");
}

TEST(Feed, OnlyAFileNamedOwnDeviceMarksAnOwnDevice) {
  kit::TempDir dir;
  EXPECT_FALSE(updates::is_own(std::nullopt));
  EXPECT_FALSE(updates::is_own(std::filesystem::path()));
  EXPECT_FALSE(updates::is_own(dir.path()));
  // A folder of the right name does not count. It has to go before a file can take its name.
  std::filesystem::create_directory(dir.path() / "own-device");
  EXPECT_FALSE(updates::is_own(dir.path()));
  std::filesystem::remove(dir.path() / "own-device");
  // The file is empty: its presence alone decides.
  kit::write_file(dir.path() / "own-device", "");
  EXPECT_TRUE(updates::is_own(dir.path()));
}

}  // namespace
