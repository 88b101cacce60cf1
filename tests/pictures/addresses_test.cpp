// ctest-label: web
#include "pictures/addresses.hpp"

#include <gtest/gtest.h>

#include "pictures/web_image.hpp"
#include "pictures/web_url.hpp"

namespace {

using web_images::allowed;
using web_images::parse_web_url;

// Goes through make_address, which throws on text that is no address, so a mistyped entry in the
// tables below stops its test instead of passing as "not public".
bool public_ip(const char* text) { return web_images::is_public_ip(boost::asio::ip::make_address(text)); }

TEST(PublicAddresses, PrivateReservedAndSpecialRangesAreNotPublic) {
  for (const char* a : {"192.168.1.20", "10.0.0.1", "127.0.0.1", "169.254.1.1", "100.64.0.1",
                        "100.127.255.255", "172.16.0.1", "172.31.255.255", "192.0.0.9", "192.0.2.1",
                        "198.18.0.1", "198.19.255.255", "198.51.100.7", "203.0.113.9", "224.0.0.1",
                        "240.0.0.1", "255.255.255.255", "0.0.0.0", "0.1.2.3",
                        "::1", "::", "fe80::1", "fec0::1", "feff::1", "fc00::1", "fd12::1", "ff02::1",
                        "2001:db8::1", "::1.2.3.4", "::ffff:192.168.1.1", "64:ff9b::10.0.0.1",
                        "::ffff:127.0.0.1", "64:ff9b::127.0.0.1",
                        // Addresses that carry a private IPv4 address to a translator, and Teredo.
                        "2002:c0a8:101::1", "2002:7f00:1::", "2002:a00:1:ffff::", "64:ff9b:1::a00:1",
                        "64:ff9b:1:ffff::7f00:1", "::ffff:0:7f00:1", "::ffff:0:c0a8:101", "2001::1",
                        "2001:0:4136:e378:8000:63bf:3fff:fdd2"}) {
    EXPECT_FALSE(public_ip(a)) << a;
  }
}

TEST(PublicAddresses, TheNeighboursOfEveryRangeArePublic) {
  for (const char* a : {"100.63.255.255", "100.128.0.1", "172.15.255.255", "172.32.0.1", "192.0.1.1",
                        "192.0.3.1", "198.17.255.255", "198.20.0.1", "169.253.1.1", "223.255.255.255",
                        "1.1.1.1", "9.255.255.255", "11.0.0.0", "126.255.255.255", "128.0.0.0",
                        "192.167.255.255", "192.169.0.0", "203.0.114.7", "198.51.99.1",
                        "::ffff:100.128.0.1", "64:ff9b::100.128.0.1", "2001:db9::1", "2001:4860::8888",
                        "fe00::1", "fb00::1", "::1:0:0:0:1",
                        "2002:808:808::1", "2002:cb00:7207::", "64:ff9b:1::808:808", "::ffff:0:808:808",
                        "2001:1::1", "2001:100::1", "2003::1", "64:ff9b:2::a00:1"}) {
    EXPECT_TRUE(public_ip(a)) << a;
  }
}

TEST(AllowedUrls, HostsAreJudgedAfterTheUrlRulesRewroteThem) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://cdn.example.com/logo.png", true},
      {"HTTP://Example.COM/a.png", true},
      {"http://1.1.1.1/a.png", true},
      {"http://[2001:db9::1]:8080/a.png", true},
      {"http://192.168.1.20/a.png", false},
      {"http://127.0.0.1:8080/a.png", false},
      {"http://[::1]/a.png", false},
      {"http://[::ffff:127.0.0.1]/a.png", false},
      {"http://[::ffff:7f00:1]/a.png", false},
      {"http://[64:ff9b::10.0.0.1]/a.png", false},
      // Other IPv4 spellings of 127.0.0.1 and 10.0.0.1.
      {"http://2130706433/a.png", false},
      {"http://0x7f.1/a.png", false},
      {"http://127.1/a.png", false},
      {"http://0177.0.0.1/a.png", false},
      {"http://127.0.0.1./a.png", false},
      {"http://127%2e0%2e0%2e1/a.png", false},
      {"http://0xa000001/a.png", false},
      {"http://167772161/a.png", false},
      {"http://0x01010101/a.png", true},
      // Not ending in a number: a name, judged when dialled.
      {"http://1.2.3.0x1g/a.png", true},
      {"http://127.0.0.1.example/a.png", true},
      // Not http or https.
      {"ftp://203.0.114.7/a.png", false},
      {"file:///etc/passwd", false},
      {"data:image/png;base64,AAAA", false},
      {"javascript:alert(1)", false},
      {"http:///a.png", true},  // the host is "a.png"
      {"http:192.168.1.20/a.png", false},
      {"http://203.0.114.7\\@127.0.0.1/x", true},
      {"http://127.0.0.1\\@203.0.114.7/x", false},
      {"http://[::1]:80@203.0.114.7/x", true},
      {"http://203.0.114.7:80@[::1]/x", false},
      {"http://[2002:7f00:1::]/a.png", false},
      {"http://[2001::1]/a.png", false},
      {"http://①②⑦.⓪.⓪.①/a.png", false},
  };
  for (const auto& c : cases) {
    const auto url = parse_web_url(c.url);
    // Text that doesn't parse counts as not allowed here, so a false entry doesn't say which of
    // the two steps turned it down. The next test pins the texts that must fail in parsing itself.
    EXPECT_EQ(url && allowed(*url), c.allowed) << c.url;
  }
}

TEST(AllowedUrls, TextThatIsNoUrlIsNoUrl) {
  // Relative texts fail because no base is given. The numeric hosts are just out of range: 256
  // doesn't fit a byte, 0x100000000 is 2^32, one past the last IPv4 address, and 1.2.3.4.5 has a
  // part too many. "%2f" decodes to a slash, which no host may hold.
  for (const char* text : {"", "not a url", "a.png", "//cdn.example.com/a.png", "http://[v1.x]/a",
                           "http://1.2.3.4.5/a", "http://256.0.0.1/a", "http://0x100000000/a",
"http://host:99999/a", "http://exa mple.com/a",
                           "http://a%2fb.com/x", "http://[::1%25lo]/a"}) {
    EXPECT_EQ(parse_web_url(text), std::nullopt) << text;
  }
}

TEST(AllowedUrls, TheRequestedUrlCarriesTheRewrittenHost) {
  struct Case {
    const char* in;
    const char* host;
    const char* text;
  };
  // Only the scheme and the host are rewritten: the port, user, query, fragment and the case of
  // the path stay. Outer blanks and the tab inside the host are dropped. 0x01010101 and 16843009
  // are the same number, so both become 1.1.1.1.
  const Case cases[] = {
      {"  http://0x01010101:81/a.png?x=1#f \n", "1.1.1.1", "http://1.1.1.1:81/a.png?x=1#f"},
      {"HTTPS://Pics.Example.COM/A.png", "pics.example.com", "https://pics.example.com/A.png"},
      {"http://16843009/", "1.1.1.1", "http://1.1.1.1/"},
      {"http://[2001:DB9::1]/", "[2001:db9::1]", "http://[2001:db9::1]/"},
      {"http://ex\tample.com/a", "example.com", "http://example.com/a"},
      {"http://u@127.0.0.1.Example:8/a", "127.0.0.1.example", "http://u@127.0.0.1.example:8/a"},
  };
  for (const auto& c : cases) {
    const auto url = parse_web_url(c.in);
    // Stops the test at the first URL that doesn't parse, since the next lines read through the
    // optional.
    ASSERT_TRUE(url) << c.in;
    EXPECT_EQ(url->host, c.host) << c.in;
    EXPECT_EQ(url->text, c.text) << c.in;
  }
}

TEST(AllowedUrls, AlsoPublicAddsExactlyTheAddressesItNames) {
  const std::vector extra{boost::asio::ip::make_address("127.0.0.2")};
  EXPECT_TRUE(allowed(*parse_web_url("http://127.0.0.2/a"), extra));
  EXPECT_FALSE(allowed(*parse_web_url("http://127.0.0.1/a"), extra));
  EXPECT_FALSE(allowed(*parse_web_url("http://127.0.0.2/a")));

  // The rule at dialling time, which also sees IPv4 addresses in IPv6 form.
  const web_images::PublicOnly dial{extra};
  for (const char* a : {"127.0.0.2", "::ffff:127.0.0.2", "1.1.1.1", "2001:db9::1"})
    EXPECT_TRUE(dial(boost::asio::ip::make_address(a))) << a;
  for (const char* a : {"127.0.0.1", "::ffff:127.0.0.1", "::1", "10.0.0.1", "fe80::1"})
    EXPECT_FALSE(dial(boost::asio::ip::make_address(a))) << a;
  // A rule made without a list adds nothing, so the exception exists only where it is handed in.
  EXPECT_FALSE(web_images::PublicOnly{}(boost::asio::ip::make_address("127.0.0.2")));
}

}  // namespace
