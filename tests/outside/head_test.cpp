// ctest-label: web
#include "outside/head.hpp"

#include <gtest/gtest.h>

namespace {

using outside::Head;
using outside::HeadReader;

// Feeds a fresh reader line by line, line ends included. The blank last line is what completes the
// head. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
Head read(std::initializer_list<std::string_view> lines) {
  HeadReader r;
  for (auto l : lines) r.line(l);
  EXPECT_TRUE(r.complete());
  return r.head();
}

TEST(HeadReader, ReadsWhatTheAnswerDeclares) {
  struct Case {
    const char* what;
    std::initializer_list<std::string_view> lines;
    Head want;
  };
  // The wanted values stand in the order status, content type, declared length, location.
  // Undeclared and empty are different results: a missing type is nullopt but an empty one is "",
  // and a length of 0 is a declared length. In the case with two status lines, the first head's
  // x/y must not leak into the 404.
  const Case cases[] = {
      {"plain",
       {"HTTP/1.1 200 OK\r\n", "Content-Type: image/png\r\n", "Content-Length: 12\r\n", "\r\n"},
       {200, "image/png", 12, std::nullopt}},
      {"names in any case, spaces around values, first one counts",
       {"HTTP/1.1 200 OK\r\n", "content-TYPE:\t image/gif \r\n", "Content-Type: text/html\r\n",
        "CONTENT-LENGTH:7\r\n", "\r\n"},
       {200, "image/gif", 7, std::nullopt}},
      {"a transfer coding makes the length undeclared",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 9\r\n", "Transfer-Encoding: chunked\r\n", "\r\n"},
       {200, std::nullopt, std::nullopt, std::nullopt}},
      {"two different lengths declare nothing",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 9\r\n", "Content-Length: 10\r\n", "\r\n"},
       {200, std::nullopt, std::nullopt, std::nullopt}},
      {"a length that is no number declares nothing",
       {"HTTP/1.1 200 OK\r\n", "Content-Length: 9x\r\n", "\r\n"},
       {200, std::nullopt, std::nullopt, std::nullopt}},
      {"an empty content type is kept as empty",
       {"HTTP/1.1 204 No Content\r\n", "Content-Type:\r\n", "\r\n"},
       {204, "", std::nullopt, std::nullopt}},
      {"a redirect's location",
       {"HTTP/1.1 302 Found\r\n", "Location: http://a.test/b\r\n", "\r\n"},
       {302, std::nullopt, std::nullopt, "http://a.test/b"}},
      {"a second status line starts over",
       {"HTTP/1.1 100 Continue\r\n", "Content-Type: x/y\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n",
        "Content-Length: 0\r\n", "\r\n"},
       {404, std::nullopt, 0, std::nullopt}},
      {"HTTP/2 status line without a reason",
       {"HTTP/2 200\r\n", "\r\n"},
       {200, std::nullopt, std::nullopt, std::nullopt}},
  };
  // Compares the whole head, so a field filled in by mistake fails as well.
  for (const auto& c : cases) EXPECT_EQ(read(c.lines), c.want) << c.what;
}

TEST(HeadReader, StatusLines) {
  // These lines come without their line end. The status needs three digits, so "20" and "2x0" give
  // nothing, while the reason after it may be absent.
  EXPECT_EQ(outside::status_of("HTTP/1.1 404 Not Found"), 404u);
  EXPECT_EQ(outside::status_of("HTTP/1.0 200"), 200u);
  EXPECT_EQ(outside::status_of("HTTP/1.1 20"), std::nullopt);
  EXPECT_EQ(outside::status_of("HTTP/1.1 2x0 OK"), std::nullopt);
  EXPECT_EQ(outside::status_of("Content-Type: image/png"), std::nullopt);
}

}  // namespace
