// ctest-label: lookup
// Reading MusicBrainz's answer for a disc, and the checks on what goes into
// its addresses.
#include "musicbrainz/matches.hpp"

#include <gtest/gtest.h>

#include "kit/parsed.hpp"
#include "musicbrainz/golden.hpp"

namespace {

using namespace musicbrainz;

// Compares dumped text, not fields, so key order, nulls and the order of the matches are all part
// of what is pinned.
TEST(Matches, GoldenAnswer) {
  const auto matches = matches_from_json(kit::parsed(golden::ANSWER), golden::DISC_ID);
  EXPECT_EQ(json::dump(to_json(matches)), golden::MATCHES);
}

TEST(Matches, AnswersWithoutReleases) {
  // Each answer is valid JSON of the wrong shape: no object, no list under the key, or list
  // entries that are no objects. All must give an empty result, not an exception.
  for (const char* answer : {"[]", "{}", R"({"releases":{}})", R"({"releases":[1,"x",null]})", "7"})
    EXPECT_TRUE(matches_from_json(kit::parsed(answer), "x").empty()) << answer;
}

TEST(Matches, OnlyTheFirstEightReleasesCount) {
  // The titles differ so that none is dropped as a repeat, and each release gets one empty medium
  // because a release without media gives no match. Only the limit can then shorten the list: T0
  // to T7 are eight.
  json::Value answer = {{"releases", json::Value::array()}};
  for (int i = 0; i < 12; ++i)
    answer["releases"].push_back({{"title", "T" + std::to_string(i)}, {"media", {json::Value::object()}}});
  const auto matches = matches_from_json(answer, "x");
  ASSERT_EQ(matches.size(), 8u);
  EXPECT_EQ(matches.back().album, "T7");
}

TEST(DiscIds, Table) {
  // The length limits are tested from both sides: 10 and 40 pass, 9 and 41 fail. The other filled
  // bad ids are 11 bytes long, so it is their character that rules them out, not their length.
  EXPECT_TRUE(is_disc_id("abcDEF123456789_-."));
  EXPECT_TRUE(is_disc_id(std::string(10, 'a')));
  EXPECT_TRUE(is_disc_id(std::string(40, 'Z')));
  for (std::string bad : {std::string(9, 'a'), std::string(41, 'a'), std::string("abcdefghij+"),
                          std::string("abcdefghij="), std::string("abcde fghij"), std::string("abcdefghi\xc3\xa9"),
                          std::string("")})
    EXPECT_FALSE(is_disc_id(bad)) << bad;

  // Hex digits may be upper case. The bad ids each break one thing: the length, a digit, or a
  // hyphen. "../x" fails here although the golden matches keep it as a cover, so reading an answer
  // does not include this check.
  EXPECT_TRUE(is_release_id("11111111-2222-3333-4444-55555555AAAA"));
  for (const char* bad : {"../x", "11111111-2222-3333-4444-55555555aaa", "11111111-2222-3333-4444-55555555aaag",
                          "11111111x2222-3333-4444-55555555aaaa", "11111111-2222-3333-4444-55555555aaa?"})
    EXPECT_FALSE(is_release_id(bad)) << bad;
}

TEST(DiscIds, FromTheUnit) {
  // Spaces are trimmed, but the id's form is not judged: "abc" comes back although it is far
  // shorter than is_disc_id accepts. A number is not turned into text.
  EXPECT_EQ(disc_id_from_status(kit::parsed(R"({"discid":"  abc  "})")), "abc");
  EXPECT_EQ(disc_id_from_status(kit::parsed(R"({"discid":12345678901})")), std::nullopt);
  EXPECT_EQ(disc_id_from_status(kit::parsed(R"({"discid":"   "})")), std::nullopt);
  EXPECT_EQ(disc_id_from_status(kit::parsed(R"([])")), std::nullopt);

  struct Case {
    const char* answer;
    const char* id;
  };
  // Blanks and quotes are both stripped, but the order shows: blanks just inside outermost quotes
  // go, as in the first case, while those in quotes that have blanks around them stay, as in the
  // fourth. No case gives an error; an empty id is the worst result.
  const Case cases[] = {
      {R"(" abcdefghij ")", "abcdefghij"},
      {" abcdefghij\n", "abcdefghij"},
      {R"(""abcdefghij"")", "abcdefghij"},
      {R"( "  " )", "  "},
      {R"("")", ""},
      {" \"\"\" ", ""},
      {"42", "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(disc_id_from_answer(c.answer), c.id) << c.answer;
}

TEST(CoverTypes, Table) {
  // Parameters after the type are allowed, but the match is strict at the front: a capital letter
  // or a leading space is enough to fail, as is a control or non-ASCII byte anywhere in the
  // table's types.
  EXPECT_TRUE(is_picture_type("image/jpeg"));
  EXPECT_TRUE(is_picture_type("image/png;\tq=1"));
  for (const char* bad : {"Image/jpeg", "text/html", " image/jpeg", "image/jp\xc3\xa9g", "image/\x01"})
    EXPECT_FALSE(is_picture_type(std::string(bad))) << bad;
  EXPECT_FALSE(is_picture_type(std::nullopt));
}

TEST(LookupErrors, Texts) {
  // Whole sentences are compared, and only the Http kind puts its status number into the text.
  EXPECT_EQ(LookupError{LookupError::Kind::Unreachable}.text(), "MusicBrainz didn't answer.");
  EXPECT_EQ((LookupError{LookupError::Kind::Http, 503}.text()), "MusicBrainz answered with an error (HTTP 503).");
  EXPECT_EQ(LookupError{LookupError::Kind::BadReply}.text(), "MusicBrainz sent a reply Dorvane couldn't read.");
}

}  // namespace
