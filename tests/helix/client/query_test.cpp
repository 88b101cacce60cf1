// ctest-label: unit
#include "helix/client/query.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "helix/client/helix_client.hpp"

namespace {

using helix::client::HelixClient;
using helix::client::query_value;

// Checks the two building blocks of request targets: query_value(), which percent-encodes text
// byte by byte, and b_series_path(), which puts a command behind the CGI name and ends it with a
// time stamp. The table shows typical text and the edges of the byte set, and the loop then goes
// through all 256 byte values, so moving any byte in or out of the set fails.
TEST(QueryValue, EncodesExactlyItsByteSet) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Living room #2/\xC3\xA4", "Living%20room%20%232/%C3%A4"},
      {"", ""},
      {"/sdcard/Music/a.mp3", "/sdcard/Music/a.mp3"},
      {"!$'()*,-./:;@_~", "!$'()*,-./:;@_~"},
      {"\"#%&+<=>?", "%22%23%25%26%2B%3C%3D%3E%3F"},
      {"[\\]^`{|}", "%5B%5C%5D%5E%60%7B%7C%7D"},
      {std::string("\x00\x01\x1F \x7F", 5), "%00%01%1F%20%7F"},
      {"\x80\xFF", "%80%FF"},
      {"a%2Fb", "a%252Fb"},  // already encoded text is encoded again
  };
  for (const auto& c : cases) EXPECT_EQ(query_value(c.in), c.out) << c.in;

  // Every byte: letters, digits and the listed marks copied, the rest %XX in upper case.
  const std::string kept =
      "!$'()*,-./:;@_~ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    const bool copy = kept.find(static_cast<char>(b)) != std::string::npos && b != 0;
    // The high four bits give the first digit and the low four the second: 0xE4 is 14 and 4, so
    // "%E4".
    const std::string expected = copy ? in : std::string{'%', HEX[b >> 4], HEX[b & 15]};
    EXPECT_EQ(query_value(in), expected) << b;
  }
}

// The stamp can be passed in, which makes the text exact, or left out, in which case the current
// time is used.
TEST(BSeriesPath, StampsTheCommandWithWallClockMilliseconds) {
  EXPECT_EQ(HelixClient::b_series_path("b2gci.fcgi", "status", 1'700'000'000'123),
            "b2gci.fcgi?status&time=1700000000123");
  // The command's own "&" and "=" go in unencoded, and a stamp of 0 is written like any other
  // number.
  EXPECT_EQ(HelixClient::b_series_path("b2cgi.fcgi", "playID&12000003&sonos=0", 0),
            "b2cgi.fcgi?playID&12000003&sonos=0&time=0");

  const auto wall = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  // The readings are taken in this order so that before <= in_path <= stamp <= after must hold,
  // which ties both the path's stamp and now_ms() to the system clock in milliseconds.
  const std::uint64_t before = wall();
  const std::string path = HelixClient::b_series_path("b2cgi.fcgi", "status");
  const std::uint64_t stamp = helix::client::now_ms();
  const std::uint64_t after = wall();
  ASSERT_TRUE(path.starts_with("b2cgi.fcgi?status&time="));
  const std::uint64_t in_path = std::stoull(path.substr(std::string("b2cgi.fcgi?status&time=").size()));
  EXPECT_GE(in_path, before);
  EXPECT_LE(in_path, stamp);
  EXPECT_LE(stamp, after);
}

}  // namespace
