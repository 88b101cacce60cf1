// ctest-label: client
#include "helix/client/reply_body.hpp"

#include <gtest/gtest.h>

#include <string>

#include <boost/beast/http/parser.hpp>

#include "kit/fake_unit.hpp"

namespace {

namespace http = boost::beast::http;
using helix::client::FIRST_PIECE;
using helix::client::MAPPED_PIECE;
using helix::client::ReplyBody;

// A whole reply put through the parser at once, the way the transport reads it.
struct Parsed {
  std::string body;
  std::size_t heap_block = 0;
  std::size_t mapped = 0;
};

// Eager parsing lets one put() run on through the header and the whole body, so a complete reply
// leaves the parser done at once. The two counts are read before take() is called and so describe
// the body as the parser left it.
Parsed parse(const std::string& reply, std::size_t cap) {
  http::response_parser<ReplyBody> parser;
  parser.eager(true);
  parser.body_limit(cap);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(reply), ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(parser.is_done());
  Parsed p;
  p.heap_block = parser.get().body().heap_block();
  p.mapped = parser.get().body().mapped_pieces();
  p.body = parser.get().body().take();
  return p;
}

// Frames the body in chunks of at most the given size, each headed by its length in hex: 700 bytes
// at 48 KiB make one chunk headed "2bc". An empty body skips the loop and leaves only the closing
// zero chunk. The chunk size must be above zero, or the loop would not advance.
std::string chunked(const std::string& body, std::size_t chunk) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::string part = body.substr(at, chunk);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST(ReplyBody, ABodyOfUnknownLengthGrowsNoLargeHeapBlock) {
  const struct {
    std::size_t size;
    std::size_t mapped;
  } cases[] = {{0, 0}, {700, 0}, {FIRST_PIECE, 0}, {FIRST_PIECE + 1, 1},
               {FIRST_PIECE + MAPPED_PIECE, 1}, {4 * 1024 * 1024, 4}};
  // The sizes sit on the edges: one byte past FIRST_PIECE costs a mapped piece, and exactly
  // MAPPED_PIECE more bytes still fit in that one.
  for (const auto& c : cases) {
    const std::string body = kit::generated_bytes(0, c.size);
    const Parsed p = parse(chunked(body, 48 * 1024), 4 * 1024 * 1024);
    EXPECT_TRUE(p.body == body) << c.size;
    EXPECT_LE(p.heap_block, FIRST_PIECE) << c.size;
    EXPECT_EQ(p.mapped, c.mapped) << c.size;
  }
}

TEST(ReplyBody, ADeclaredLengthIsReadIntoOneString) {
  const std::string body = kit::generated_bytes(0, 200'000);
  // The length in the header must equal the size of the generated body, or the parser would not be
  // done after one put().
  const Parsed p = parse("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + body, 4 * 1024 * 1024);
  EXPECT_TRUE(p.body == body);
  EXPECT_EQ(p.mapped, 0u);
}

}  // namespace
