// ctest-label: model
#include "helix/model/readers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "kit/parsed.hpp"

namespace {

using namespace helix::model;

// A JSON text to read, or nullptr for a missing key.
const json::Value* value_of(const char* text, json::Value& holder) {
  // A null text stands for a key that is not in the reply, so the readers get a null pointer,
  // which is a different case from the JSON literal null.
  if (text == nullptr) return nullptr;
  // The caller owns the parsed value and the result points into it. Reusing one holder for a
  // second text overwrites the first value, so a pointer has to be used up before the next call,
  // as the single-statement checks below do.
  holder = kit::parsed(text);
  return &holder;
}

// Labels the failing case. A std::string must not be built from a null pointer, so the missing key
// gets a word of its own.
std::string show(const char* text) { return text ? text : "(missing)"; }

// Covers trimming, which takes Unicode blanks such as U+3000 and U+00A0 as well as spaces, and the
// rule that text with nothing left counts as absent. Numbers come back in the JSON layer's own
// spelling: 2.0 keeps its fraction, 1e20 becomes 1e+20, and integers above the signed 64-bit range
// keep their digits.
TEST(Readers, Text) {
  struct Case {
    const char* json;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {R"("  Kind of Blue  ")", "Kind of Blue"},
      {"\"\\u3000\\u00a0 x y \\u2029\\u0085\"", "x y"},
      {R"("  ")", std::nullopt},
      {R"("")", std::nullopt},
      {"42", "42"},
      {"-7", "-7"},
      {"1.5", "1.5"},
      {"2.0", "2.0"},
      {"1e20", "1e+20"},
      {"9223372036854775808", "9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"1e400", std::nullopt},  // reads as null
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[\"a\"]", std::nullopt},
      {"{\"a\":1}", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    json::Value holder;
    EXPECT_EQ(json_text(value_of(c.json, holder)), c.want) << show(c.json);
  }
}

// Pins the order of the two steps: trim first, then decode once. The blank that &nbsp; turns into
// therefore stays in front of the x, and &amp;lt; stops at &lt; instead of going on to <.
TEST(Readers, DecodedTextIsNotTrimmedAgain) {
  json::Value holder;
  EXPECT_EQ(json_decoded_text(value_of(R"("  &lt;b&gt;  ")", holder)), "<b>");
  EXPECT_EQ(json_decoded_text(value_of(R"(" &nbsp;x ")", holder)), " x");
  EXPECT_EQ(json_decoded_text(value_of(R"("&amp;lt;")", holder)), "&lt;");
  EXPECT_EQ(json_decoded_text(value_of("12", holder)), "12");
  EXPECT_EQ(json_decoded_text(value_of(R"("   ")", holder)), std::nullopt);
  EXPECT_EQ(json_decoded_text(nullptr), std::nullopt);
}

// JSON numbers pass straight through, while text is trimmed and must then be a decimal number from
// end to end, so "12abc" and "1 2" give nothing. Overflow gives nothing as well, but underflow is
// accepted: "1e-400" reads as 0.
TEST(Readers, Number) {
  struct Case {
    const char* json;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"7", 7},
      {"-2.5", -2.5},
      {"18446744073709551615", 18446744073709551615.0},
      {"18446744073709551616", 18446744073709551616.0},
      {"1e400", std::nullopt},
      {R"(" 7 ")", 7},
      {"\"\\u00a07\\u2003\"", 7},
      {R"("+7")", 7},
      {R"("-0.5")", -0.5},
      {R"("1e3")", 1000},
      {R"("1E+3")", 1000},
      {R"("2.5e-1")", 0.25},
      {R"(".5")", 0.5},
      {R"("5.")", 5},
      {R"("007")", 7},
      {R"("1e-400")", 0},
      {R"("0x10")", std::nullopt},
      {R"(" inf ")", std::nullopt},
      {R"("-infinity")", std::nullopt},
      {R"("NaN")", std::nullopt},
      {R"("1e400")", std::nullopt},
      {R"("12abc")", std::nullopt},
      {R"("1 2")", std::nullopt},
      {R"("1_000")", std::nullopt},
      {R"("1,5")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("+")", std::nullopt},
      {R"("-")", std::nullopt},
      {R"(".")", std::nullopt},
      {R"("e5")", std::nullopt},
      {R"("1e")", std::nullopt},
      {R"("1e+")", std::nullopt},
      {R"("++1")", std::nullopt},
      {R"("+-1")", std::nullopt},
      {"\"\\u0661\"", std::nullopt},  // an Arabic-Indic digit
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[7]", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    json::Value holder;
    EXPECT_EQ(json_number(value_of(c.json, holder)), c.want) << show(c.json);
  }
  json::Value holder;
  // Checked apart from the table because 0.0 == -0.0 holds, so an equality check could not notice
  // a lost sign.
  const auto negative_zero = json_number(value_of(R"("-1e-400")", holder));
  ASSERT_TRUE(negative_zero);
  EXPECT_TRUE(std::signbit(*negative_zero));
}

// For text, the false spellings are blank, "0" and "false" in any letter case, after trimming.
// There is no numeric reading of text, so "00" and "0.0" are true although the number 0.0 is
// false. Containers are false whatever they hold, as [0] shows.
TEST(Readers, Flag) {
  struct Case {
    const char* json;
    bool want;
  };
  const Case cases[] = {
      {"true", true},        {"false", false},      {"0", false},        {"0.0", false},
      {"-0.0", false},       {"2", true},           {"0.001", true},     {"-1", true},
      {R"("FALSE")", false}, {R"("False")", false}, {R"(" false ")", false},
      {R"("0")", false},     {R"("")", false},      {R"("  ")", false},
      {R"("no")", true},     {R"("true")", true},   {R"("1")", true},    {R"("off")", true},
      {R"("00")", true},     {R"("0.0")", true},    {R"("falsey")", true},
      {"null", false},       {"[]", false},         {"{}", false},       {"[0]", false},
      {"1e400", false},      {nullptr, false},
  };
  for (const auto& c : cases) {
    json::Value holder;
    EXPECT_EQ(json_flag(value_of(c.json, holder)), c.want) << show(c.json);
  }
}

TEST(Readers, WebUrl) {
  struct Case {
    const char* json;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {R"("http://radio.example/logo.png")", "http://radio.example/logo.png"},
      {R"("  https://radio.example/l.png ")", "https://radio.example/l.png"},
      {R"("HTTP://radio.example/l.png")", std::nullopt},
      {R"("ftp://radio.example/l.png")", std::nullopt},
      {R"("//radio.example/l.png")", std::nullopt},
      {R"("/logo.png")", std::nullopt},
      {R"("http:/x")", std::nullopt},
      {"5", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    json::Value holder;
    EXPECT_EQ(json_web_url(value_of(c.json, holder)), c.want) << show(c.json);
  }
}

TEST(Readers, FieldLooksOnlyIntoObjects) {
  const json::Value obj = json::Value::parse(R"({"a":null,"b":1})");
  // A member that is present but null gives a pointer to a null value, not a null pointer. Status
  // recognition, which accepts null members, depends on that difference.
  ASSERT_NE(field(obj, "a"), nullptr);
  EXPECT_TRUE(field(obj, "a")->is_null());
  EXPECT_EQ(field(obj, "B"), nullptr);
  EXPECT_EQ(field(json::Value::parse(R"(["a"])"), "a"), nullptr);
  EXPECT_EQ(field(json::Value("a"), "a"), nullptr);
}

// A reference is replaced when it is known and closed by a semicolon, and otherwise its bytes stay
// as they were. The name between & and ; may have 10 bytes at most. Names are case-sensitive,
// though the x of a hexadecimal number is not. Numbers for control characters (below 32, and 127
// to 159), surrogates and values above 0x10FFFF are left alone. Output is not decoded again, so
// &amp;lt; ends as &lt;.
TEST(DecodeEntities, Table) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"&lt;b&gt;", "<b>"},
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&quot;Hi&quot; &apos;x&apos;", "\"Hi\" 'x'"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#x4a;&#x4A;", "JJ"},
      {"&#+65;&#x+44;", "AD"},
      {"&#000000065;", "A"},       // a name of exactly 10 bytes
      {"&#0000000065;", "&#0000000065;"},  // 11 bytes
      {"&abcdefghijk;", "&abcdefghijk;"},
      {"&#9;&#0;&#128;&#31;&#x7F;&#x9F;", "&#9;&#0;&#128;&#31;&#x7F;&#x9F;"},
      {"&#xD800;&#xDFFF;&#x110000;&#xFFFFFFFF;", "&#xD800;&#xDFFF;&#x110000;&#xFFFFFFFF;"},
      {"&#32;&#xA0;&#160;", " \xc2\xa0\xc2\xa0"},
      {"&#x10FFFF;&#x1F600;", "\xf4\x8f\xbf\xbf\xf0\x9f\x98\x80"},
      {"&nbsp;", " "},
      {"&LT;&Amp;&NBSP;", "&LT;&Amp;&NBSP;"},
      {"&#;&#x;&#+;&#x+;&#-65;&#6a;&#xg;&# 65;", "&#;&#x;&#+;&#x+;&#-65;&#6a;&#xg;&# 65;"},
      {"a & b", "a & b"},
      {"a &b; c", "a &b; c"},
      {"&", "&"},
      {"&lt", "&lt"},
      {"&lt;;", "<;"},
      {"&&lt;", "&<"},
      {"&#9&lt;", "&#9<"},
      {"&;", "&;"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"x&amp;", "x&"},
      {"caf\xc3\xa9 &amp; cr\xc3\xa8me", "caf\xc3\xa9 & cr\xc3\xa8me"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_entities(c.in), c.want) << c.in;
}

TEST(DecodeEntities, LongTextsOfAmpersandsStayLinear) {
  // About a million ampersands with no semicolon anywhere. Looking for one through to the end of
  // the text from each of them would take some 5.5e11 steps, so a quadratic decoder shows up as a
  // test that does not finish; no time is measured.
  const std::string many(1 << 20, '&');
  EXPECT_EQ(decode_entities(many), many);
  std::string refs;
  // The opposite extreme, where each reference is replaced: 500,000 bytes shrink to 100,000.
  for (int i = 0; i < 100000; ++i) refs += "&amp;";
  EXPECT_EQ(decode_entities(refs), std::string(100000, '&'));
}

}  // namespace
