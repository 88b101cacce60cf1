// ctest-label: store history
#include "files/read.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "kit/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The ASSERT_FALSE checks end the test before error() is asked of a result that holds contents.
TEST(ReadAll, GivesTheBytesOrTheSystemsReason) {
  kit::TempDir dir("dorvane-read");
  // The s suffix makes the length count past the embedded zero byte, where a plain literal would
  // stop. The content is 5 + 200,000 = 200,005 bytes, and its \r\n must come back untranslated.
  const std::string bytes = "a\0b\r\n"s + std::string(200'000, 'x');
  kit::write_file(dir.path() / "file", bytes);
  kit::write_file(dir.path() / "empty", "");
  fs::create_directory(dir.path() / "folder");

  EXPECT_EQ(files::read_all(dir.path() / "file"), bytes);
  EXPECT_EQ(files::read_all(dir.path() / "empty"), "");

  const auto folder = files::read_all(dir.path() / "folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().value(), EISDIR);
  const auto missing = files::read_all(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().value(), ENOENT);
}

}  // namespace
