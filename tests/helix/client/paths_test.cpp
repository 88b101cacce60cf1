// ctest-label: settings
#include "helix/client/paths.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using helix::client::sd_path;
using helix::client::url_path;

TEST(SdPath, AcceptsTheCardAndBelowWithoutTrailingSlashes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"/sdcard", "/sdcard"},
      {"/sdcard/", "/sdcard"},
      {"/sdcard/music///", "/sdcard/music"},
      {"/sdcard/a//b/./c", "/sdcard/a//b/./c"},
      {"/sdcard/...", "/sdcard/..."},
      {"/sdcard/..a/b..", "/sdcard/..a/b.."},
      {"/sdcard/Music & Talk/\xC3\xA4 ?#", "/sdcard/Music & Talk/\xC3\xA4 ?#"},
  };
  for (const auto& c : cases) {
    const auto got = sd_path(c.in);
    ASSERT_TRUE(got) << c.in << ": " << got.error().message();
    EXPECT_EQ(*got, c.out) << c.in;
  }
}

TEST(SdPath, RefusesWithThePathWithoutTrailingSlashes) {
  const struct {
    std::string in, shown;
  } cases[] = {
      {"", ""},
      {"/", ""},
      {"///", ""},
      {"/sdcard/../x", "/sdcard/../x"},
      {"/sdcard/..", "/sdcard/.."},
      {"/sdcard/a/../", "/sdcard/a/.."},
      {"/SDCARD/x", "/SDCARD/x"},
      {"/sdcardx", "/sdcardx"},
      {"sdcard/x", "sdcard/x"},
      {"//sdcard/x", "//sdcard/x"},
      {"/mnt/sdcard", "/mnt/sdcard"},
      {std::string("/sdcard/a\0b", 11), std::string("/sdcard/a\0b", 11)},
      {"/sdcard/a\rb/", "/sdcard/a\rb"},
      {"/sdcard/a\nb", "/sdcard/a\nb"},
  };
  for (const auto& c : cases) {
    const auto got = sd_path(c.in);
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(json::dump(got.error().serialize()),
              json::dump({{"code", "invalid"}, {"message", "\"" + c.shown + "\" is not a path on the SD card."}}))
        << c.in;
  }
}

// What a URL parser makes of "http://unit/" followed by the text (checked
// against a browser's URL class), less the leading "/".
TEST(UrlPath, SerialisesAsTheUrlRulesDo) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"art/My Album.jpg?s=1", "art/My%20Album.jpg?s=1"},
      {"a b/c\"d<e>f`g{h}i|j^k", "a%20b/c%22d%3Ce%3Ef%60g%7Bh%7Di|j^k"},
      {"caf\xC3\xA9.jpg", "caf%C3%A9.jpg"},
      {"a\x7F" "b", "a%7Fb"},
      {std::string("a\0\x1F" "b", 4), "a%00%1Fb"},
      {"\xFF\x80", "%FF%80"},
      // "#" ends the path or the query: the fragment is never sent.
      {"a#frag", "a"},
      {"a?x y#z", "a?x%20y"},
      {"#", ""},
      {"a?#", "a?"},
      {"?", "?"},
      {"a?b?c", "a?b?c"},
      // The query keeps backticks and braces but not the apostrophe.
      {"a?q'\"<>`{}", "a?q%27%22%3C%3E`{}"},
      {"a?\xC3\xA9\x7F", "a?%C3%A9%7F"},
      // "%" stays as it is, escape or not.
      {"a%zz%20", "a%zz%20"},
      // Dot segments, spelled out or escaped.
      {"a/./b/../c", "a/c"},
      {"../../x", "x"},
      {"a/..", ""},
      {"a/.", "a/"},
      {"a/.%2E", ""},
      {"%2e%2E/x", "x"},
      {"a/..?q", "?q"},
      {"a/..//x", "/x"},
      // Tabs and line breaks are dropped, trailing controls and spaces too.
      {"a\tb\nc\rd", "abcd"},
      {"a?b\tc", "a?bc"},
      {"x  \x01", "x"},
      {std::string("\0\x1F", 2), ""},
      {" x", "%20x"},
      {"a\\b", "a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(url_path(c.in), c.out) << c.in;
}

}  // namespace
