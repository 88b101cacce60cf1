// ctest-label: unit
#include "helix/b_series/usb.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "helix/b_series/debug_log.hpp"
#include "kit/parsed.hpp"

namespace helix::b_series {
void PrintTo(const UsbEntry& e, std::ostream* os) { *os << json::dump(e.to_json()); }
}  // namespace helix::b_series

namespace {

using helix::b_series::debug_lines_from_json;
using helix::b_series::usb_entries_from_json;
using helix::b_series::UsbEntry;

using kit::parsed;

TEST(UsbEntries, Listing) {
  // Text is a folder if it ends in a slash; all trailing slashes are cut, and an entry with
  // nothing left is dropped. An object is a folder only if "dir" is the boolean true or "type" is
  // the integer 2 or the text "dir" in lower case. Its name is taken unchanged, so "trail/" keeps
  // its slash and is no folder.
  const auto entries = usb_entries_from_json(parsed(R"([
      "Music/", "Deep//", "song.flac", " spaced ", "/", "///", "",
      {"name":"Albums","dir":true},
      {"name":"a.mp3","dir":false},
      {"name":"T2","type":2},
      {"name":"T2f","type":2.0},
      {"name":"T2s","type":"2"},
      {"name":"Tdir","type":"dir"},
      {"name":"TDIR","type":"DIR"},
      {"name":"Dir1","dir":1},
      {"name":"Dirs","dir":"true"},
      {"name":"trail/","type":1},
      {"name":" raw "},
      {"name":""},
      {"name":5,"dir":true},
      {"dir":true},
      7, null, ["x/"], true
    ])"));
  const std::vector<UsbEntry> expected = {
      {"Music", true},   {"Deep", true},  {"song.flac", false}, {" spaced ", false},
      {"Albums", true},  {"a.mp3", false}, {"T2", true},        {"T2f", false},
      {"T2s", false},    {"Tdir", true},  {"TDIR", false},      {"Dir1", false},
      {"Dirs", false},   {"trail/", false}, {" raw ", false},
  };
  EXPECT_EQ(entries, expected);
}

TEST(UsbEntries, NotAnArrayAndJsonForm) {
  // Unlike the library lists, a listing must itself be the array: an array inside an object is not
  // looked for, and the result is empty rather than absent.
  EXPECT_TRUE(usb_entries_from_json(parsed(R"({"a":["x/"]})")).empty());
  EXPECT_TRUE(usb_entries_from_json(parsed(R"("x/")")).empty());
  EXPECT_EQ(json::dump(helix::b_series::to_json(std::vector<UsbEntry>{{"Music", true}, {"a", false}})),
            R"([{"name":"Music","folder":true},{"name":"a","folder":false}])");
}

TEST(DebugLines, Lines) {
  // Only the end of a line is trimmed, so indentation survives, and lines that are blank after
  // that are dropped. Entries that are not text are kept as compact JSON.
  const auto lines = debug_lines_from_json(parsed(R"([
      "  indented stays", "trailing goes \t\r\n", "nbsp\u00a0\u3000", "   ", "",
      null, 12, 1.5, true, {"k":[1,"v"]}, ["a", 2],
      "text\ufffd", "mid\u00a0dle"
    ])"));
  // The last literal is split because a hex escape takes in every hex digit after it, and the d of
  // "dle" would be read as part of \xa0.
  const std::vector<std::string> expected = {
      "  indented stays", "trailing goes", "nbsp", "null", "12", "1.5", "true",
      R"({"k":[1,"v"]})", R"(["a",2])", "text\xef\xbf\xbd", "mid\xc2\xa0" "dle",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(debug_lines_from_json(parsed(R"({"log":["x"]})")).empty());
}

}  // namespace
