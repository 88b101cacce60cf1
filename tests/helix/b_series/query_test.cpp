// ctest-label: unit
#include "helix/b_series/query.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using helix::b_series::command_words;
using helix::b_series::guarded_query_value;

TEST(GuardedQueryValue, Encodings) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Joni Mitchell 1971", "Joni%20Mitchell%201971"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a/b?c=d&e#f+%", "a%2Fb%3Fc%3Dd%26e%23f%2B%25"},
      {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},            // é: one group per byte
      {"\xf0\x9f\x8e\xb5", "%F0%9F%8E%B5"},               // a four-byte character
      {"\x7f\x01", "%7F%01"},
      {"status", "%73tatus"},
      {"my status report", "my%20%73tatus%20report"},
      {"reupload", "re%75pload"},                           // inside a longer word
      {"uploadImages", "%75ploadImages"},                   // both words start here
      {"newUpload", "%6EewUpload"},
      {"Search", "Search"},                                 // case matters
      {"research", "re%73earch"},
      {"SEARCH search", "SEARCH%20%73earch"},
      {"statusstatus", "%73tatus%73tatus"},
      // Overlapping occurrences: each start is marked.
      {"listplaylists", "%6Cistplaylists"},                 // two words, one start
      {"playalbumplayartist", "%70layalbum%70layartist"},
      {"getWebInfo&getWebDebug", "%67etWebInfo%26%67etWebDebug"},
      {"vTunerPlaySearchItem", "%76TunerPlaySearchItem"},
      {"blobblob", "%62lob%62lob"},
      {"tvuihdmi", "%74vui%68dmi"},
      {"guestsecurity", "%67uest%73ecurity"},
      {"ffmpeg", "%66fmpeg"},
      {"allStop", "%61llStop"},
      {"artURL", "%61rtURL"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(guarded_query_value(in), out) << in;
}

TEST(GuardedQueryValue, OverlapsWithinOneWord) {
  // One word's last letters may start the next: both starts are marked.
  EXPECT_EQ(guarded_query_value("uploadImagestatus"), "%75ploadImage%73tatus");
  EXPECT_EQ(guarded_query_value("listalbumDetails"), "%6Cist%61lbumDetails");
  EXPECT_EQ(guarded_query_value("startPlaylistartistDetails"), "%73tartPlay%6Cist%61rtistDetails");
}

TEST(GuardedQueryValue, EveryWordIsGuarded) {
  const auto words = command_words();
  ASSERT_EQ(words.size(), 64u);
  EXPECT_EQ(std::set<std::string_view>(words.begin(), words.end()).size(), 64u);
  for (const std::string_view w : words) {
    const std::string encoded = guarded_query_value(w);
    char first[4];
    std::snprintf(first, sizeof first, "%%%02X", static_cast<unsigned char>(w[0]));
    EXPECT_TRUE(encoded.starts_with(first)) << w << " -> " << encoded;
    // No word survives in the encoded text, whatever else it holds.
    for (const std::string_view other : words)
      EXPECT_EQ(encoded.find(other), std::string::npos) << w << " -> " << encoded << " holds " << other;
  }
}

}  // namespace
