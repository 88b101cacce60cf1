// ctest-label: commands
#include "commands/args.hpp"

#include <gtest/gtest.h>

namespace {

using commands::Args;

// Dereferences the parse result unchecked, so the text passed in must be valid JSON.
json::Value obj(const char* text) { return *json::parse(text); }

// A null counts as a missing key: the second error must equal the first word for word, even with
// another key present.
TEST(Args, MissingAndNullRequiredKeys) {
  const auto empty = obj("{}");
  const auto got = Args("viroziv_seek", empty).required<double>("fraction");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(),
            "invalid args `fraction` for command `viroziv_seek`: command viroziv_seek missing required "
            "key fraction");
  const auto null = obj(R"({"fraction":null,"other":1})");
  EXPECT_EQ(Args("viroziv_seek", null).required<double>("fraction").error(), got.error());
}

TEST(Args, IntegersMustFitWidthAndSignedness) {
  struct Case {
    const char* args;
    bool ok;
  };
  // Both ends of the range, 0 and 255, pass. A number must also be written as an integer: 1e2 is
  // refused although 100 would fit, and a string or a flag is not converted.
  const Case u8_cases[] = {
      {R"({"volume":0})", true},    {R"({"volume":255})", true},  {R"({"volume":300})", false},
      {R"({"volume":-1})", false},  {R"({"volume":2.5})", false}, {R"({"volume":"7"})", false},
      {R"({"volume":true})", false}, {R"({"volume":1e2})", false},
  };
  for (const auto& c : u8_cases) {
    const auto a = obj(c.args);
    EXPECT_EQ(Args("helix_set_volume", a).required<std::uint8_t>("volume").has_value(), c.ok) << c.args;
  }
  // The largest unsigned and the smallest signed 64-bit values. Neither fits the other type, and a
  // parser that went through double would round the first, so both must stay exact.
  const auto big = obj(R"({"id":18446744073709551615,"n":-9223372036854775808})");
  EXPECT_EQ(*Args("x", big).required<std::uint64_t>("id"), 18446744073709551615ULL);
  EXPECT_FALSE(Args("x", big).required<std::uint32_t>("id"));
  EXPECT_EQ(*Args("x", big).required<std::int64_t>("n"), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(Args("x", big).required<std::uint64_t>("n"));
  const auto over = obj(R"({"volume":300})");
  // A number outside the range is an "invalid value"; the wrong JSON type, as in the next test, is
  // an "invalid type".
  EXPECT_EQ(Args("helix_set_volume", over).required<std::uint8_t>("volume").error(),
            "invalid args `volume` for command `helix_set_volume`: invalid value: integer `300`, "
            "expected u8");
}

// Two layers: the star unwraps success, and an empty optional inside it means the key was absent
// or null. A value of the wrong type is an error and is not treated as absent.
TEST(Args, OptionalIsMissingOrNullButStillTyped) {
  const auto none = obj(R"({"other":"x"})");
  const auto null = obj(R"({"limit":null})");
  const auto some = obj(R"({"limit":5})");
  const auto text = obj(R"({"limit":"5"})");
  EXPECT_EQ(*Args("helix_history", none).optional<std::uint32_t>("limit"), std::nullopt);
  EXPECT_EQ(*Args("helix_history", null).optional<std::uint32_t>("limit"), std::nullopt);
  EXPECT_EQ(*Args("helix_history", some).optional<std::uint32_t>("limit"), 5u);
  EXPECT_EQ(Args("helix_history", text).optional<std::uint32_t>("limit").error(),
            "invalid args `limit` for command `helix_history`: invalid type: string \"5\", expected u32");
}

// Text keeps its outer spaces, and a whole number serves as a double, but nothing else converts:
// 0.25 is no flag and false is no text.
TEST(Args, TextFlagsAndNumbers) {
  const auto a = obj(R"({"zone":" Kitchen ","on":false,"fraction":0.25,"whole":1})");
  EXPECT_EQ(*Args("c", a).required<std::string>("zone"), " Kitchen ");
  EXPECT_EQ(*Args("c", a).required<bool>("on"), false);
  EXPECT_EQ(*Args("c", a).required<double>("fraction"), 0.25);
  EXPECT_EQ(*Args("c", a).required<double>("whole"), 1.0);
  EXPECT_FALSE(Args("c", a).required<bool>("fraction"));
  EXPECT_FALSE(Args("c", a).required<std::string>("on"));
  // Not an object at all: every key is missing.
  const auto arr = obj("[1]");
  EXPECT_FALSE(Args("c", arr).required<std::string>("zone"));
}

}  // namespace
