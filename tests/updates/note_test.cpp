// ctest-label: updates
// The install note: written whole or not at all, read with a cap, and judged
// against the running version.
#include "updates/note.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kit/temp_dir.hpp"

namespace {

using updates::NoteVerdict;

TEST(Note, IsWrittenWholeWithoutALineBreakIntoAFolderItMakes) {
  // Each test gets its own directory, so a note left by one cannot satisfy another.
  kit::TempDir dir;
  const auto folder = dir.path() / "a" / "b";
  ASSERT_TRUE(updates::write_note(folder, "1.0.0-beta.5", "1.0.1"));
  EXPECT_EQ(kit::read_file(folder / "update-attempt"), "1.0.0-beta.5 1.0.1");
  // A second write to the same folder must replace the first note, not append to it or fail
  // because the folder exists.
  ASSERT_TRUE(updates::write_note(folder, "1.0.0-beta.5", "1.0.2"));
  EXPECT_EQ(kit::read_file(folder / "update-attempt"), "1.0.0-beta.5 1.0.2");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(Note, AFolderThatCannotBeMadeIsTheSystemsReason) {
  kit::TempDir dir;
  // A regular file stands where a parent folder is needed, so creating "sub" beneath it has to
  // fail.
  kit::write_file(dir.path() / "file", "");
  auto r = updates::write_note(dir.path() / "file" / "sub", "1", "2");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

TEST(Note, ReadsUpToItsCap) {
  kit::TempDir dir;
  const auto file = dir.path() / "update-attempt";
  // A missing file gives nullopt, which stays distinct from the empty string an oversized file
  // gives below.
  EXPECT_EQ(updates::read_note(file), std::nullopt);
  // The suffix " 1.0.1" is six characters, so the file is exactly NOTE_CAP long and must come back
  // in full.
  kit::write_file(file, std::string(updates::NOTE_CAP - 6, 'a') + " 1.0.1");
  EXPECT_EQ(updates::read_note(file)->size(), updates::NOTE_CAP);
  // Six characters over the cap yields an empty string rather than a truncated note, whose cut-off
  // version could be mistaken for a real one. The table below judges an empty note Malformed.
  kit::write_file(file, std::string(updates::NOTE_CAP, 'a') + " 1.0.1");
  EXPECT_EQ(updates::read_note(file), "");
}

TEST(Note, IsJudgedAgainstTheRunningVersion) {
  using K = NoteVerdict::Kind;
  struct Case {
    const char* note;
    const char* running;
    K kind;
    const char* version;
  };
  // The new version is matched before the old one: when both equal the running version, the
  // verdict is Updated. Running the old version alone gives NotTaken with the version that was
  // wanted. When neither matches, as with beta.4 to 1.0.0 while beta.5 runs, the verdict is
  // Updated and names the running version.
  const Case cases[] = {
      {"1.0.0-beta.5 1.0.0", "1.0.0-beta.5", K::NotTaken, "1.0.0"},
      {"1.0.0-beta.5 1.0.0", "1.0.0", K::Updated, "1.0.0"},
      {"1.0.0-beta.5 1.0.0-beta.5", "1.0.0-beta.5", K::Updated, "1.0.0-beta.5"},
      {"1.0.0-beta.4 1.0.0", "1.0.0-beta.5", K::Updated, "1.0.0-beta.5"},
      {"  1.0.0-beta.5 1.0.0\n", "1.0.0-beta.5", K::NotTaken, "1.0.0"},
      // Everything after the first space is the new version.
      {"1.0.0-beta.5 1.0.0 x", "1.0.0-beta.5", K::NotTaken, "1.0.0 x"},
      {"1.0.0-beta.5", "1.0.0-beta.5", K::Malformed, ""},
      {"", "1.0.0-beta.5", K::Malformed, ""},
      {"   \n", "1.0.0-beta.5", K::Malformed, ""},
  };
  for (const auto& c : cases) {
    auto v = updates::judge_note(c.note, c.running);
    EXPECT_EQ(v.kind, c.kind) << c.note << " / " << c.running;
    EXPECT_EQ(v.version, c.version) << c.note << " / " << c.running;
  }
}

}  // namespace
