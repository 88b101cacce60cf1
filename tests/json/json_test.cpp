// ctest-label: model
#include "json/json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(JsonParse, KeepsKeyOrderAndRefusesTrailingText) {
  auto v = json::parse(" {\"z\":1,\"a\":2} \n");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::dump(*v), R"({"z":1,"a":2})");
  EXPECT_FALSE(json::parse("{} x"));
  EXPECT_FALSE(json::parse(""));
  // A lone 0xFF byte is not valid UTF-8, so the parser refuses the text instead of repairing it.
  EXPECT_FALSE(json::parse("\"\xff\""));
}

TEST(JsonParse, OnlyJsonWhiteSpaceAroundTheValue) {
  using namespace std::string_literals;
  // The text is a std::string built with the s suffix so that embedded NULs count: "123\0"s has
  // four characters, while a plain C string would end after "123" and be accepted.
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"123"s, true},
      {" \t\r\n[1] \t\r\n"s, true},
      {"\"\xEF\xBB\xBF\""s, true},  // a byte-order mark inside a string is a character
      {"\"a\\u0000b\""s, true},      // an escaped NUL is a character too
      {"123\0"s, false},
      {"123\0garbage"s, false},
      {"{\"device\":{}}\0"s, false},
      {"\0 123"s, false},
      {"\"a\0b\""s, false},
      {"\xEF\xBB\xBF{}"s, false},
      {"\xEF\xBB\xBF 123"s, false},
      {"123 \xEF\xBB\xBF"s, false},
      {"123\f"s, false},
      {"123\v"s, false},
      {"123\xC2\xA0"s, false},  // no-break space is not JSON white space
  };
  for (const auto& c : cases) {
    const auto v = json::parse(c.text);
    EXPECT_EQ(v.has_value(), c.accepted) << testing::PrintToString(c.text);
  }
}

TEST(JsonParse, RefusesNestingBeyondTheLimit) {
  // Called without a limit, the parser must refuse 200 levels, so its default has to stay below
  // that. The next two checks fix the edge: with a limit of 5, five levels pass and six fail.
  const std::string deep(200, '[');
  EXPECT_FALSE(json::parse(deep + std::string(200, ']')));
  EXPECT_TRUE(json::parse(std::string(5, '[') + std::string(5, ']'), 5));
  EXPECT_FALSE(json::parse(std::string(6, '[') + std::string(6, ']'), 5));
  // Brackets inside strings do not count.
  EXPECT_TRUE(json::parse("[\"" + deep + "\"]", 5));
}

TEST(JsonParse, NumbersTooLargeForADoubleReadAsNull) {
  // The largest double is about 1.8e308, so even 2e308 overflows. Such a number becomes null in
  // its place and the rest of the document survives; the same digits inside a string are left
  // alone.
  auto v = json::parse(R"({"a":1e400,"b":-1E+999,"c":"1e400","d":[2e308, 1]})");
  ASSERT_TRUE(v);
  EXPECT_EQ(json::dump(*v), R"({"a":null,"b":null,"c":"1e400","d":[null,1]})");
  // The leniency covers only the number: a trailing comma still fails the whole text.
  EXPECT_FALSE(json::parse("[1e400,]"));
}

TEST(JsonDump, ShortestNumbersAndNoInvalidOutput) {
  // JSON has no spelling for infinity or NaN, so both are written as null. The double 1.0 keeps
  // its ".0", which tells it from an integer when read back.
  json::Value v = json::Value::array({0.1, 1.0, 18446744073709551615ULL, -5,
                                      std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()});
  EXPECT_EQ(json::dump(v), "[0.1,1.0,18446744073709551615,-5,null,null]");
  // Unlike the parser, dump replaces an invalid byte with U+FFFD, so its output is valid UTF-8
  // whatever the value holds.
  EXPECT_EQ(json::dump(json::Value("a\xff")), "\"a\xef\xbf\xbd\"");
}

TEST(Saturate, ClampsInsteadOfOverflowing) {
  // Converting an out-of-range double straight to an integer type is undefined in C++, so the
  // limits have to be tested before the cast. 4294967296.0 is one above the 32-bit maximum, NaN
  // gives 0, and -7.9 loses its fraction towards zero.
  EXPECT_EQ(json::saturate_i64(1e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(json::saturate_i64(-1e30), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(json::saturate_u32(-3.0), 0u);
  EXPECT_EQ(json::saturate_u32(4294967296.0), 4294967295u);
  EXPECT_EQ(json::saturate_u64(std::numeric_limits<double>::quiet_NaN()), 0u);
  EXPECT_EQ(json::saturate_i32(-7.9), -7);
}

}  // namespace
