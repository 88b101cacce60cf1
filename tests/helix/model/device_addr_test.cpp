// ctest-label: client
#include "helix/model/device_addr.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using helix::model::AddrError;
using helix::model::DeviceAddr;

// One typed address with its expected parts. The shown form leaves out port 80, so "unit:0080" is
// shown as "unit".
struct Ok {
  std::string typed;
  std::string host;
  std::uint16_t port;
  std::string shown;
};

TEST(DeviceAddrParse, Accepted) {
  // 63 + 1 + 63 + 1 + 63 + 1 + 61 makes 253 characters, the longest host name DNS allows, with no
  // label above its limit of 63.
  const std::string host253 = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                              std::string(63, 'c') + "." + std::string(61, 'd');
  ASSERT_EQ(host253.size(), 253u);
  // In the second row the blanks are trimmed, the scheme is dropped whatever its case, and the
  // text is cut at the first slash, leaving host and port. The cut comes before the search for a
  // port, so the colon in "unit?x=a:b" is not taken for one. An https scheme does not change the
  // default port of 80.
  const Ok cases[] = {
      {"192.168.1.50", "192.168.1.50", 80, "192.168.1.50"},
      {"  HTTP://192.168.1.50:8080/path?q=1#frag \t", "192.168.1.50", 8080, "192.168.1.50:8080"},
      {"Unit-7.LAN", "unit-7.lan", 80, "unit-7.lan"},
      {"https://unit", "unit", 80, "unit"},
      {"HtTpS://unit:443", "unit", 443, "unit:443"},
      {"unit:+8080", "unit", 8080, "unit:8080"},
      {"unit:0080", "unit", 80, "unit"},
      {"unit:65535", "unit", 65535, "unit:65535"},
      {"unit:1", "unit", 1, "unit:1"},
      {"unit?x=a:b", "unit", 80, "unit"},
      {"\xe3\x80\x80unit\xc2\xa0", "unit", 80, "unit"},  // ideographic space, no-break space
      {host253, host253, 80, host253},
  };
  for (const auto& c : cases) {
    auto a = DeviceAddr::parse(c.typed);
    ASSERT_TRUE(a) << c.typed << ": " << a.error().message();
    EXPECT_EQ(a->host, c.host) << c.typed;
    EXPECT_EQ(a->port, c.port) << c.typed;
    EXPECT_EQ(a->fmt(), c.shown) << c.typed;
  }
}

// The error carries the offending text, so comparing errors checks the quoted part as well as the
// kind.
struct Bad {
  std::string typed;
  AddrError error;
};

// The split is at the last colon: "a:b:80" blames host "a:b", and "fe80::1" reads 1 as the port
// and blames "fe80:". The port is judged before the host. Nothing left after the scheme means
// empty, but ":80" is a bad host because a port was given. Refused text is trimmed but keeps its
// capitals.
TEST(DeviceAddrParse, Refused) {
  const Bad cases[] = {
      {"", AddrError::empty()},
      {" \t\r\n ", AddrError::empty()},
      {"http://", AddrError::empty()},
      {"http:///path", AddrError::empty()},
      {"ftp://192.168.1.50", AddrError::host("ftp://192.168.1.50")},
      {"HTTX://unit", AddrError::host("HTTX://unit")},
      {"  unit/a?b=http://x  ", AddrError::host("unit/a?b=http://x")},
      {"192.168.1.50:", AddrError::port("")},
      {"192.168.1.50:0", AddrError::port("0")},
      {"unit:000", AddrError::port("000")},
      {"unit:65536", AddrError::port("65536")},
      {"unit:99999999999999999999", AddrError::port("99999999999999999999")},
      {"unit:-1", AddrError::port("-1")},
      {"unit:+", AddrError::port("+")},
      {"unit:-", AddrError::port("-")},
      {"unit:++80", AddrError::port("++80")},
      {"unit:8o", AddrError::port("8o")},
      {":80", AddrError::host("")},
      {"a:b:80", AddrError::host("a:b")},
      {"[::1]:80", AddrError::host("[::1]")},
      {"fe80::1", AddrError::host("fe80:")},
      {"bad_host:x", AddrError::port("x")},  // the port is tested first
      {".unit", AddrError::host(".unit")},
      {"unit.", AddrError::host("unit.")},
      {"-unit", AddrError::host("-unit")},
      {"unit-", AddrError::host("unit-")},
      {"a..b", AddrError::host("a..b")},
      {"Caf\xc3\xa9", AddrError::host("Caf\xc3\xa9")},
      {std::string(254, 'a'), AddrError::host(std::string(254, 'a'))},
  };
  for (const auto& c : cases) {
    auto a = DeviceAddr::parse(c.typed);
    ASSERT_FALSE(a) << c.typed;
    EXPECT_EQ(a.error(), c.error) << c.typed;
  }
}

TEST(AddrErrorMessage, Texts) {
  EXPECT_EQ(AddrError::empty().message(), "enter the Helix's address, for example 192.168.1.50");
  EXPECT_EQ(AddrError::host("x y").message(), "\"x y\" is not a valid address");
  EXPECT_EQ(AddrError::port("").message(), "\"\" is not a valid port");
}

TEST(DeviceAddr, EqualityAndHashCoverHostAndPort) {
  const DeviceAddr a{"unit", 80}, b{"unit", 8080};
  EXPECT_NE(a, b);
  EXPECT_EQ(*DeviceAddr::parse("UNIT"), *DeviceAddr::parse("unit"));
  // "Unit:80" is lower-cased by parse and equals the first element, so three insertions leave two
  // entries. That needs equal addresses to hash alike.
  std::unordered_set<DeviceAddr> set{a, b, *DeviceAddr::parse("Unit:80")};
  EXPECT_EQ(set.size(), 2u);
}

// A stored address is not put through parse: the host keeps its capitals and spaces, and port 0 is
// accepted although parse refuses it. The port must be a whole JSON number from 0 to 65535, and
// both keys are required.
TEST(DeviceAddr, JsonForm) {
  EXPECT_EQ(json::dump(DeviceAddr{"10.0.0.2", 8080}.to_json()), R"({"host":"10.0.0.2","port":8080})");
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"port":80,"host":"Any Text","x":1})", true},  // stored host taken as written
      {R"({"host":"u","port":0})", true},
      {R"({"host":"u","port":65535})", true},
      {R"({"host":"u","port":65536})", false},
      {R"({"host":"u","port":-1})", false},
      {R"({"host":"u","port":80.5})", false},
      {R"({"host":"u","port":"80"})", false},
      {R"({"host":"u"})", false},
      {R"({"port":80})", false},
      {R"([])", false},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.text);
    // The text has to be valid JSON first, so that a false result comes from from_json and not
    // from a syntax error.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(DeviceAddr::from_json(*v).has_value(), c.ok) << c.text;
  }
  EXPECT_EQ(DeviceAddr::from_json(*json::parse(R"({"port":80,"host":"Any Text"})"))->host, "Any Text");
}

}  // namespace
