// ctest-label: client model
#include "text/unicode.hpp"

#include <gtest/gtest.h>

namespace {

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCodePointAndNothingElse) {
  // All 25 White_Space code points around a word.
  const char32_t all[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                          0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                          0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::string ws;
  for (char32_t c : all) text::append_utf8(ws, c);
  EXPECT_EQ(text::trim_white_space(ws + "a b" + ws), "a b");
  EXPECT_EQ(text::trim_white_space(ws), "");
  // Not White_Space: zero-width space, BOM, U+180E.
  for (char32_t c : {char32_t{0x200B}, char32_t{0xFEFF}, char32_t{0x180E}}) {
    std::string s;
    text::append_utf8(s, c);
    EXPECT_EQ(text::trim_white_space(s), s);
  }
}

TEST(TrimWhiteSpace, StopsAtInvalidBytes) {
  EXPECT_EQ(text::trim_white_space(" \xff "), "\xff");
  EXPECT_EQ(text::trim_white_space("\xc2"), "\xc2");  // truncated U+0085
}

TEST(TrimWhiteSpace, EachSideOnItsOwn) {
  const std::string s = "\xe2\x80\x80 a b \xe2\x80\x80";  // U+2000 EN QUAD around
  EXPECT_EQ(text::trim_start_white_space(s), "a b \xe2\x80\x80");
  EXPECT_EQ(text::trim_end_white_space(s), "\xe2\x80\x80 a b");
  // A truncated sequence is text, even when the bytes after it are space.
  EXPECT_EQ(text::trim_end_white_space("a\xe2\x80 \t"), "a\xe2\x80");
  EXPECT_EQ(text::trim_start_white_space(" \x80\x80 a"), "\x80\x80 a");
  EXPECT_EQ(text::trim_end_white_space(" \n"), "");
}

struct LossyCase {
  const char* bytes;
  const char* decoded;
};

TEST(DecodeUtf8Lossy, OneReplacementPerMaximalSubpart) {
  const LossyCase cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xffz", "a\xef\xbf\xbdz"},
      // A truncated three-byte sequence is one maximal subpart.
      {"\xe2\x82z", "\xef\xbf\xbdz"},
      // Overlong and surrogate starts: every byte is its own subpart.
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      // Above U+10FFFF.
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5"},
      {"\xf0\x9f\x8e", "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::decode_utf8_lossy(c.bytes), c.decoded) << c.bytes;
    EXPECT_TRUE(text::is_valid_utf8(text::decode_utf8_lossy(c.bytes)));
  }
}

TEST(CodePointCount, CountsCodePointsNotBytes) {
  EXPECT_EQ(text::code_point_count(""), 0u);
  EXPECT_EQ(text::code_point_count("caf\xc3\xa9"), 4u);
  EXPECT_EQ(text::code_point_count("\xf0\x9f\x8e\xb5x"), 2u);
  EXPECT_EQ(text::code_point_count("\xe2\x82z"), 2u);
}

}  // namespace

namespace {

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(text::debug_quoted("Viroziv \"Den\""), "\"Viroziv \\\"Den\\\"\"");
  EXPECT_EQ(text::debug_quoted("a\\b\n\t\r"), "\"a\\\\b\\n\\t\\r\"");
  EXPECT_EQ(text::debug_quoted(std::string("x\0y\x01\x7f", 5)), "\"x\\0y\\u{1}\\u{7f}\"");
  EXPECT_EQ(text::debug_quoted("caf\xc3\xa9 \xc2\x85"), "\"caf\xc3\xa9 \\u{85}\"");
}

}  // namespace
