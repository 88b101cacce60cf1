// ctest-label: client
#include "helix/client/reply.hpp"

#include <gtest/gtest.h>

namespace {

using helix::client::HelixError;
using helix::client::parse_json;

// The input must hold exactly one JSON value, with whitespace allowed around it; empty input fails
// too.
TEST(ParseJson, ReadsOneValueAndReplacesInvalidUtf8) {
  struct Case {
    std::string bytes;
    const char* dumped;  // nullptr: BadReply
  };
  // A bad byte is replaced alone: in \xC3\x28 the lead byte C3 has no continuation, so it becomes
  // EF BF BD (U+FFFD) and 28 survives as a parenthesis.
  const Case cases[] = {
      {R"({"b":1,"a":2})", R"({"b":1,"a":2})"},  // key order kept
      {" \r\n[1,2]\t ", "[1,2]"},
      {"{\"Track\":\"Caf\xE9 \xF0\x9F\x8E\xB5\"}", "{\"Track\":\"Caf\xEF\xBF\xBD \xF0\x9F\x8E\xB5\"}"},
      {"\"\xC3\x28\"", "\"\xEF\xBF\xBD(\""},
      {R"({"a":1} trailing)", nullptr},
      {R"({"a":1}{"b":2})", nullptr},
      {"", nullptr},
      {"<html>Not Found</html>", nullptr},
  };
  for (const auto& c : cases) {
    const auto v = parse_json(c.bytes);
    if (c.dumped) {
      // ASSERT, because reading *v without a value is undefined.
      ASSERT_TRUE(v) << c.bytes;
      EXPECT_EQ(json::dump(*v), c.dumped);
    } else {
      ASSERT_FALSE(v) << c.bytes;
      EXPECT_EQ(v.error(), HelixError::bad_reply());
    }
  }
}

}  // namespace
