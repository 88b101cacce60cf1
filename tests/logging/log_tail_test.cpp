// ctest-label: app
#include "logging/log_tail.hpp"

#include <gtest/gtest.h>

#include "kit/temp_dir.hpp"

namespace {

using Lines = std::vector<std::string>;

TEST(LastLines, SplitsKeepsAndCuts) {
  struct Case {
    std::string bytes;
    std::size_t count;
    Lines want;
  } cases[] = {
      {"", 40, {}},
      {"\n\n \t\n\r\n", 40, {}},
      {"a\nb", 40, {"a", "b"}},
      {"a\r\nb\r\n", 40, {"a", "b"}},
      // Only a "\r" before "\n" ends with the line; others are the line's own.
      {"a\rb\n", 40, {"a\rb"}},
      {"  spaced  \n", 40, {"  spaced  "}},
      {"1\n2\n3\n4\n", 2, {"3", "4"}},
      // Every maximal invalid subpart is one U+FFFD; the line survives.
      {"ok \xff\xfe\n\xe2\x82 end\n", 40, {"ok \xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd end"}},
      // U+3000 and NBSP are white space.
      {"\xe3\x80\x80\n\xc2\xa0\nx\n", 40, {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(logging::last_lines(c.bytes, c.count), c.want) << c.bytes;
}

TEST(LogTail, ReadsOnlyTheEndOfAHugeFile) {
  kit::TempDir dir;
  const auto file = dir.path() / "Dorvane.log";
  // The 1 MiB window starts inside the first long line, which is dropped.
  std::string bytes = std::string(logging::TAIL_READ_LIMIT, 'x') + "\nlast\n";
  kit::write_file(file, bytes);
  EXPECT_EQ(logging::log_tail(file, 40), Lines{"last"});
}

}  // namespace
