// ctest-label: rip
// The rip's names, its argument forms and the upload's bytes.
#include "helix/client/rip.hpp"

#include <gtest/gtest.h>

#include "helix/client/ascii_punct.hpp"
#include "kit/parsed.hpp"

namespace {

using helix::client::ascii_punct;
using helix::client::RipRequest;

TEST(AsciiPunct, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Control characters are removed, not turned into spaces, so "x\ny\rz" closes up to "xyz",
  // whereas U+2009 becomes a plain space and keeps "1 2" apart.
  const Case cases[] = {
      {"  Rock\u2019n\u2019Roll \u2014 Live\u2026 ", "Rock'n'Roll - Live..."},
      {"a\tb", "ab"},                       // a tab goes, it is not a space
      {"x\ny\rz\x7f", "xyz"},               // C0 and DEL
      {"a\u0085b\u009fc", "abc"},           // C1
      {"\u00a0\u200b", ""},                 // odd spaces, then trimmed away
      {"1\u20092", "1 2"},
      {"\u2010\u2013\u2014\u2212", "----"},
      {"\u2018\u2019\u201a\u2032", "''''"},
      {"\u201c\u201d\u201e\u2033", "\"\"\"\""},
      {"Motörhead Café", "Motörhead Café"},  // accents stay
      {"\u3000Tokyo\u3000", "Tokyo"},       // White_Space trim beyond ASCII
      {"\u2026", "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(ascii_punct(c.in), c.out) << c.in;
}

// Gives the refusal's reason; nullopt means the text was accepted and out was filled.
std::optional<std::string> decode(const char* text, RipRequest& out) {
  return decode_value(kit::parsed(text), out);
}

// The list form goes by position: artist, album, art, tracks, index. In the four-element list null
// is the art and index is simply left off, which equals an object without those two keys. The
// unknown key "extra" is ignored.
TEST(RipRequestForms, ObjectAndListReadAlike) {
  RipRequest object, list, bare;
  EXPECT_EQ(decode(R"({"artist":"A","album":"B","tracks":["t"],"extra":1})", object), std::nullopt);
  EXPECT_EQ(decode(R"(["A","B",null,["t"]])", list), std::nullopt);
  EXPECT_EQ(object, list);
  EXPECT_EQ(object.art, std::nullopt);
  EXPECT_EQ(object.index, std::nullopt);

  RipRequest full;
  EXPECT_EQ(decode(R"(["A","B","http://x/c.jpg",["t","u"],2])", full), std::nullopt);
  EXPECT_EQ(full, (RipRequest{"A", "B", "http://x/c.jpg", {"t", "u"}, 2}));
  // Explicit nulls count as absent, and an empty track list still decodes.
  EXPECT_EQ(decode(R"({"artist":"A","album":"B","art":null,"tracks":[],"index":null})", bare),
            std::nullopt);
}

TEST(RipRequestForms, Refusals) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The three-element list has a list where art's string belongs, yet the reason is its length, so
  // the length is judged before that slot's type.
  const Case cases[] = {
      {R"("rip")", "invalid type: string \"rip\", expected struct RipRequest"},
      {R"(7)", "invalid type: integer `7`, expected struct RipRequest"},
      {R"(["A","B",["t"]])", "invalid length 3, expected struct RipRequest with 5 elements"},
      {R"(["A","B",null,["t"],1,2])", "trailing characters: expected struct RipRequest with 5 elements"},
      {R"({"album":"B","tracks":[]})", "missing field `artist`"},
      {R"({"artist":"A","tracks":[]})", "missing field `album`"},
      {R"({"artist":"A","album":"B"})", "missing field `tracks`"},
      {R"({"artist":"A","album":"B","tracks":"t"})", "invalid type: string \"t\", expected a sequence"},
      {R"({"artist":"A","album":"B","tracks":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"artist":"A","album":"B","tracks":[],"index":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"artist":"A","album":"B","tracks":[],"art":5})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    RipRequest r;
    EXPECT_EQ(decode(c.text, r), std::optional<std::string>(c.reason)) << c.text;
  }
}

TEST(RipUpload, BodyByteForByte) {
  // Names are cleaned but art is not: its curly quotes reach the JSON unchanged. A track that
  // cleans to nothing is named by its position, counted from 1, so the second and third become
  // "Track 2" and "Track 3". The fourth cleans to two plain quotes, which is not empty, so it
  // stays and is escaped.
  const RipRequest request{"  The \u201cBand\u201d ", "Live\u2026", "http://x/\u201cc\u201d.jpg",
                           {"One\u2019s", "\x01\x02", "", "\u201c\u201d"}, std::nullopt};
  const auto names = helix::client::rip_names(request);
  ASSERT_TRUE(names);
  const std::string json_text = helix::client::rip_json(*names, request.art);
  EXPECT_EQ(json_text,
            "{\"artist\":\"The \\\"Band\\\"\",\"album\":\"Live...\",\"art\":\"http://x/\u201cc\u201d.jpg\","
            "\"tracks\":[\"One's\",\"Track 2\",\"Track 3\",\"\\\"\\\"\"]}");
  // A delimiter line is two dashes plus the boundary, which itself starts with four, hence six
  // here; the last one also ends in two dashes.
  EXPECT_EQ(helix::client::rip_body("{}"),
            "------DorvaneRipBoundary\r\n"
            "Content-Disposition: form-data; name=\"rip\"\r\n"
            "\r\n"
            "{}\r\n"
            "------DorvaneRipBoundary--\r\n");
  EXPECT_EQ(helix::client::rip_content_type(), "multipart/form-data; boundary=----DorvaneRipBoundary");
  // Without art the key is still written, as an empty string and at the same offset. A missing key
  // would give npos and fail the comparison.
  EXPECT_EQ(helix::client::rip_json(*names, std::nullopt).find("\"art\":\"\""), json_text.find("\"art\":"));
}

// An artist or album with nothing left refuses the whole request, unlike a track, which gets a
// numbered name.
TEST(RipUpload, NamesThatCleanToNothing) {
  EXPECT_FALSE(helix::client::rip_names({"\u00a0\u200b", "B", {}, {"t"}, {}}));
  EXPECT_FALSE(helix::client::rip_names({"A", "\t", {}, {"t"}, {}}));
  EXPECT_TRUE(helix::client::rip_names({"A", "B", {}, {}, {}}));  // the count is the caller's check
}

}  // namespace
