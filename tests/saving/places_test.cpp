// ctest-label: downloads
// Where a download may write, the name a save dialog proposes, and the local
// path of a dialog's file URL.
#include "saving/places.hpp"

#include <gtest/gtest.h>

#include "saving/file_url.hpp"
#include "saving/suggested_name.hpp"

namespace {

using saving::SavePlaces;

struct Case {
  const char* dest;
  bool allowed;
};

// Checks each path against the same state of places, and prints the path on failure because the
// line number alone wouldn't tell the rows apart.
void expect_all(const SavePlaces& places, std::initializer_list<Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(places.allows(c.dest), c.allowed) << c.dest;
}

TEST(SavePlaces, RefusesEverythingBeforeAnyPick) {
  // A new object has no folder and no file, and that must mean nothing is allowed, not that there
  // is no restriction.
  SavePlaces places;
  expect_all(places, {{"/home/me/a.mp3", false}, {"/", false}, {"", false}, {"a.mp3", false}});
}

TEST(SavePlaces, AllowsOnlyPlainNamesBelowThePickedFolder) {
  SavePlaces places;
  places.chose_folder("/home/me/Music");
  // The folder is matched by whole components: "/home/me/Musical" begins with the same text but is
  // another folder. The folder itself is no target, as a name must follow it. A component ".." is
  // refused wherever it stands, even in "a/../../x", while "..hidden" is an ordinary name.
  expect_all(places, {
                         {"/home/me/Music/a.mp3", true},
                         {"/home/me/Music/x/y/z.mp3", true},
                         {"/home/me/Music//x/./a.mp3", true},
                         {"/home/me/Music", false},
                         {"/home/me/Music/", false},
                         {"/home/me/Music/.", false},
                         {"/home/me/Music/../a.mp3", false},
                         {"/home/me/Musical/a.mp3", false},
                         {"/home/me/Musi", false},
                         {"home/me/Music/a.mp3", false},
                         {"Music/a.mp3", false},
                         // Names that came from the unit's listing.
                         {"/home/me/Music/../../etc/passwd", false},
                         {"/home/me/Music/a/../../x", false},
                         {"/home/me/Music/Album/..", false},
                         {"/home/me/Music/..hidden/a.mp3", true},
                     });
  // The check sees the whole text, NUL and all; the system would stop at it.
  EXPECT_FALSE(places.allows(std::string_view("/home/me/Music/a\0.mp3", 21)));
  // The length is given because a plain literal would end at the NUL. The 20 characters before it
  // are an allowed path, so only a check that reads all 29 can refuse this one.
  EXPECT_FALSE(places.allows(std::string_view("/home/me/Music/a.mp3\0/../../x", 29)));
}

TEST(SavePlaces, AllowsThePickedFileSpelledComponentByComponent) {
  SavePlaces places;
  places.chose_file("/home/me/a.mp3");
  // Repeated slashes, "." parts and a trailing slash don't change which file is meant, so they
  // pass. A ".." isn't worked out: "/x/../home/me/a.mp3" is refused although it may lead to the
  // same file.
  expect_all(places, {
                         {"/home/me/a.mp3", true},
                         {"/home/me//a.mp3", true},
                         {"/home/me/./a.mp3", true},
                         {"/home/me/a.mp3/", true},
                         {"/x/../home/me/a.mp3", false},
                         {"/home/me/b.mp3", false},
                         {"home/me/a.mp3", false},
                         {"/home/me/a.mp3/b", false},
                     });
  // The folder pick now admits b.mp3, which the file pick alone refused above.
  places.chose_folder("/home/me");
  EXPECT_TRUE(places.allows("/home/me/b.mp3"));
}

TEST(SavePlaces, ALaterPickReplacesTheOneBefore) {
  SavePlaces places;
  places.chose_folder("/old");
  places.chose_folder("/new");
  EXPECT_FALSE(places.allows("/old/a.mp3"));
  EXPECT_TRUE(places.allows("/new/a.mp3"));
  // One file pick replaces another just as folder picks do, so a place chosen earlier doesn't stay
  // writable.
  places.chose_file("/f/one.mp3");
  places.chose_file("/f/two.mp3");
  EXPECT_FALSE(places.allows("/f/one.mp3"));
  EXPECT_TRUE(places.allows("/f/two.mp3"));
}

TEST(SavePlaces, TheRootFolderHoldsEveryAbsolutePath) {
  SavePlaces places;
  places.chose_folder("/");
  // The root already ends in a slash, so adding another before comparing would match nothing. The
  // rules for other folders still hold: the root itself, ".." and relative paths are refused.
  expect_all(places, {{"/a.mp3", true}, {"/x/y", true}, {"/", false}, {"/../a", false}, {"a", false}});
}

TEST(SavePlaces, NormalisedDropsRepeatedSlashesAndDotParts) {
  // A ".." stays in the result, since removing it would hide it from any later check and could be
  // wrong where a folder is a link. A relative path stays relative, and a row of slashes shrinks
  // to the root.
  const std::pair<const char*, const char*> cases[] = {
      {"/a//b/./c/", "/a/b/c"}, {"/a/../b", "/a/../b"}, {"//", "/"}, {"a/./b", "a/b"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(saving::normalised(in), out) << in;
}

TEST(SuggestedName, TakesTheLastNameOrFile) {
  // Trailing slashes are skipped before the last name is taken. Where no usable name is left, as
  // with "." and "..", the word "file" stands in. The byte FF is not valid UTF-8 and becomes
  // U+FFFD, the three bytes EF BF BD.
  const std::pair<std::string_view, const char*> cases[] = {
      {"/sdcard/Music/song.mp3", "song.mp3"},
      {"/sdcard/Music/", "Music"},
      {"/sdcard/Music//", "Music"},
      {"song.mp3", "song.mp3"},
      {"", "file"},
      {"/", "file"},
      {"///", "file"},
      {"/sdcard/..", "file"},
      {"/sdcard/.", "file"},
      {"/sdcard/a\xFF.mp3", "a\xEF\xBF\xBD.mp3"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(saving::suggested_name(in), out) << in;
}

TEST(FileUrl, GivesTheLocalPathOfAFileUrlOnly) {
  // The scheme is matched in any case, and the host may be empty or localhost. Escapes are decoded
  // to bytes, so %c3%a9 gives the two bytes of one letter, while a percent sign without two digits
  // stays as it is.
  const std::pair<const char*, const char*> good[] = {
      {"file:///home/me/Music", "/home/me/Music"},
      {"file:///home/me/My%20Music/%c3%a9", "/home/me/My Music/\xC3\xA9"},
      {"FILE://localhost/tmp/x", "/tmp/x"},
      {"file:///tmp/100%", "/tmp/100%"},
  };
  for (const auto& [in, out] : good) EXPECT_EQ(saving::local_path_of(in), out) << in;
  // An escaped NUL or slash is refused because decoding it would change the path: a NUL ends it
  // early for the system, and a slash would split one name into two.
  for (const char* bad : {"https://example.org/a", "file://server/share/a", "file:relative",
                          "smb://nas/music", "file:///tmp/a%00b", "file:///tmp/a%2Fb", ""})
    EXPECT_EQ(saving::local_path_of(bad),
              std::unexpected("\"" + std::string(bad) + "\" is not a file on this computer"))
        << bad;
}

}  // namespace
