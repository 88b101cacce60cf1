// ctest-label: web
// Web addresses read as a browser reads them: the URL the picture client
// requests (and so the host it judges) for each form, written from the URL
// standard's rules for http and https. A null result: no URL at all.
#include "pictures/web_url.hpp"

#include <gtest/gtest.h>

namespace {

using web_images::parse_web_url;

struct Case {
  const char* in;
  const char* out;  // nullptr: not a URL
};

std::string reading(const std::optional<web_images::WebUrl>& url) { return url ? url->text : "(none)"; }

TEST(WebUrls, HostsAndAuthoritiesAreReadAsBrowsersReadThem) {
  const Case cases[] = {
      // Host names are mapped to the ASCII names browsers look up.
      {"http://pub\u3002test/a.png", "http://pub.test/a.png"},
      {"http://pub\uFF0Etest/a.png", "http://pub.test/a.png"},
      {"http://pub\uFF61test/a.png", "http://pub.test/a.png"},
      {"http://\uFF50\uFF55\uFF42.test/a.png", "http://pub.test/a.png"},
      {"http://b\u00FCcher.test/", "http://xn--bcher-kva.test/"},
      {"http://B\u00DCCHER.Test/", "http://xn--bcher-kva.test/"},
      {"http://b%C3%BCcher.test/", "http://xn--bcher-kva.test/"},
      {"http://\u0441\u0430\u0439\u0442.test/", "http://xn--80aswg.test/"},
      {"http://fa\u00DF.de/", "http://xn--fa-hia.de/"},
      {"http://XN--BCHER-KVA.test/", "http://xn--bcher-kva.test/"},
      {"http://xn--evil-v4.test/", nullptr},
      {"http://xn--a.test/", nullptr},
      // "xn--" labels that decode to what the mapping never gives: U+2480
      // (maps to "(13)"), full-width "@" and "/", an ideographic space,
      // U+2100 (maps to "a/c").
      {"http://xn--lsh.test/", nullptr},
      {"http://xn--oh7c.test/", nullptr},
      {"http://xn--6g7c.test/", nullptr},
      {"http://xn--p6j.test/", nullptr},
      {"http://a.xn--z1g/", nullptr},
      {"http://a\u200Db.test/", nullptr},   // a joiner out of context
      {"http://\u00AD/", nullptr},           // maps to nothing
      {"http://a\uFF0Fb.test/", nullptr},    // maps to "/"
      {"http://\uFF05\uFF14\uFF11.com/", nullptr},  // maps to "%41"
      {"http://%41.com/", "http://a.com/"},
      {"http://a%00b/", nullptr},
      {"http://a%2fb.com/", nullptr},
      {"http://ex ample/", nullptr},
      {"http://a<b/", nullptr},
      {"http://a^b/", nullptr},
      {"http://a|b/", nullptr},
      // Plain ASCII names are only lower-cased.
      {"http://a..b/", "http://a..b/"},
      {"http://a.b./", "http://a.b./"},
      {"http://a_b.test/", "http://a_b.test/"},
      {"http://-a.test/", "http://-a.test/"},
      {"http://ab--c.test/", "http://ab--c.test/"},
      // A host that ends in a number is an IPv4 address, after mapping.
      {"http://127.0.0.1./", "http://127.0.0.1/"},
      {"http://127.1./", "http://127.0.0.1/"},
      {"http://2130706433./", "http://127.0.0.1/"},
      {"http://\u2460\u2461\u2466.\u24EA.\u24EA.\u2460/", "http://127.0.0.1/"},
      {"http://\uFF10\uFF38\uFF43\uFF10\uFF0E\uFF10\uFF12\uFF15\uFF10\uFF0E\uFF10\uFF11/", "http://192.168.0.1/"},
      {"http://%30%78%63%30%2e%30%32%35%30.01/", "http://192.168.0.1/"},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://1.2.3.09/", nullptr},
      {"http://foo.09/", nullptr},
      {"http://foo.0x4/", nullptr},
      {"http://1.2.3.4.5/", nullptr},
      {"http://1.2.3.0x1g/", "http://1.2.3.0x1g/"},
      // IPv6 in its one written form.
      {"http://[2001:DB9:0:0:1:0:0:1]/", "http://[2001:db9::1:0:0:1]/"},
      {"http://[0:0:0:0:0:ffff:7f00:1]/", "http://[::ffff:7f00:1]/"},
      {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
      {"http://[1::]/", "http://[1::]/"},
      {"http://[::1%25lo]/", nullptr},
      {"http://[::1]x/", nullptr},
      {"http://[1::2::3]/", nullptr},
      // In http and https a backslash is a slash, and any number of slashes
      // (none too) stands before the host.
      {"http://203.0.114.7\\@127.0.0.1:8/x", "http://203.0.114.7/@127.0.0.1:8/x"},
      {"http:203.0.114.7/x", "http://203.0.114.7/x"},
      {"http:/203.0.114.7/x", "http://203.0.114.7/x"},
      {"http:\\\\203.0.114.7\\x", "http://203.0.114.7/x"},
      {"https:////203.0.114.7/x", "https://203.0.114.7/x"},
      {"http:///a.png", "http://a.png/"},
      // User info runs to the last "@"; the host follows it.
      {"http://[::1]:8@203.0.114.7/x", "http://%5B:%3A1%5D%3A8@203.0.114.7/x"},
      {"http://u:p@a@b.test/", "http://u:p%40a@b.test/"},
      {"http://@b.test/", "http://b.test/"},
      {"http://u@/x", nullptr},
      {"http://u@:80/x", nullptr},
      // Ports: the scheme's own is dropped.
      {"http://h:/", "http://h/"},
      {"http://h:80/", "http://h/"},
      {"http://h:0080/", "http://h/"},
      {"https://h:443/", "https://h/"},
      {"http://h:443/", "http://h:443/"},
      {"http://h:65535/", "http://h:65535/"},
      {"http://h:65536/", nullptr},
      {"http://h:8a/", nullptr},
      {"http://:80/", nullptr},
      // Paths, queries and fragments.
      {"http://h", "http://h/"},
      {"http://h?q", "http://h/?q"},
      {"http://h/a/./b/../c/%2e%2E/d", "http://h/a/d"},
      {"http://h/a/..", "http://h/"},
      {"http://h/a b?c d#e f", "http://h/a%20b?c%20d#e%20f"},
      {"http://h/\u00FC?\u00FC#\u00FC", "http://h/%C3%BC?%C3%BC#%C3%BC"},
      {"http://h/{}^`?'#`", "http://h/%7B%7D%5E%60?%27#%60"},
      {"  HTTP://H/\t\n ", "http://h/"},
      // Not http or https, or no scheme.
      {"ftp://h/", nullptr},
      {"a.png", nullptr},
      {"//h/a.png", nullptr},
      {"javascript:alert(1)", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse_web_url(c.in);
    EXPECT_EQ(reading(url), c.out ? c.out : "(none)") << c.in;
    // The text it gives reads back as itself.
    if (url) {
      EXPECT_EQ(reading(parse_web_url(url->text)), url->text) << c.in;
    }
  }
}

// IDNA2008's rules, which the name mapping checks, are stricter than the
// browsers' for symbols and for hyphens next to other scripts: such names
// are refused, never read as some other host.
TEST(WebUrls, NamesBrowsersAcceptButTheMappingRefusesAreNoUrls) {
  for (const char* in : {"http://\U0001F4A9.test/", "http://xn--ls8h.test/", "http://-b\u00FCcher.test/"})
    EXPECT_EQ(parse_web_url(in), std::nullopt) << in;
}

TEST(WebUrls, ARelativeAddressIsResolvedAgainstTheOneThatSentIt) {
  const auto base = parse_web_url("http://u:p@pics.test:81/dir/page.png?q#f");
  ASSERT_TRUE(base);
  const Case cases[] = {
      {"/a.png", "http://u:p@pics.test:81/a.png"},
      {"a.png", "http://u:p@pics.test:81/dir/a.png"},
      {"../a.png", "http://u:p@pics.test:81/a.png"},
      {"../../../a.png", "http://u:p@pics.test:81/a.png"},
      {"\\a.png", "http://u:p@pics.test:81/a.png"},
      {"?x", "http://u:p@pics.test:81/dir/page.png?x"},
      {"#g", "http://u:p@pics.test:81/dir/page.png?q#g"},
      {"", "http://u:p@pics.test:81/dir/page.png?q"},
      {"//other.test/a", "http://other.test/a"},
      {"\\\\other.test\\a", "http://other.test/a"},
      {"/\\127.0.0.1./a", "http://127.0.0.1/a"},
      {"http:a.png", "http://u:p@pics.test:81/dir/a.png"},
      {"https:a.png", "https://a.png/"},
      {"https://127.1./x", "https://127.0.0.1/x"},
      {"//xn--evil-v4.test/", nullptr},
      {"ftp://h/", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reading(parse_web_url(c.in, *base)), c.out ? c.out : "(none)") << c.in;
}

}  // namespace
