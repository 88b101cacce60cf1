// ctest-label: session store
#include "store/file_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/temp_dir.hpp"
#include "logging/log.hpp"

namespace {

namespace fs = std::filesystem;
using helix::model::DeviceAddr;

// Each test's own folder.
struct TempDir : kit::TempDir {
  // Gives the base its folder name, so the tests can write a plain TempDir.
  TempDir() : kit::TempDir("dorvane-store") {}
};

using kit::read_file;
using kit::write_file;

// Neither "data" nor "dorvane" exists beforehand, so save has to make both levels. The text is
// compared byte for byte, with two-space indents and no line break at the end, so a change of
// layout fails here even if load could still read it.
TEST(FileStore, SavesTheExactBytesIntoAFolderItCreates) {
  TempDir dir;
  const fs::path folder = dir.path() / "data" / "dorvane";
  store::FileStore s(folder);
  logging::Capture capture;

  s.save(DeviceAddr{"10.0.0.8", 8080});
  EXPECT_EQ(read_file(folder / "device.json"),
            "{\n"
            "  \"device\": {\n"
            "    \"host\": \"10.0.0.8\",\n"
            "    \"port\": 8080\n"
            "  }\n"
            "}");
  // A temporary file left behind would mean that the text was written but not moved into place.
  EXPECT_FALSE(fs::exists(folder / "device.json.tmp"));
  EXPECT_EQ(s.load(), (DeviceAddr{"10.0.0.8", 8080}));

  // The second address replaces the first; the file remembers one unit, not a list.
  s.save(DeviceAddr{"helix.local", 80});
  EXPECT_EQ(s.load(), (DeviceAddr{"helix.local", 80}));
  EXPECT_TRUE(capture.lines().empty());
}

// The whole text has to be one JSON object with exactly one device object in it. Extra members and
// surrounding white space are accepted, but a doubled device or any text after the object is not.
// Ports 1 and 8080 pass while 0 and 65536 do not. The host has to be a bare name or address,
// because '/', '@' and ':' would split it into other parts inside a URL.
TEST(FileStore, LoadAcceptsOnlyOneValidAddress) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<DeviceAddr> expected;
  };
  const DeviceAddr eight{"10.0.0.8", 8080};
  const std::vector<Case> cases{
      {"compact", R"({"device":{"host":"10.0.0.8","port":8080}})", eight},
      {"other members ignored",
       R"({"seen":1,"device":{"port":8080,"host":"10.0.0.8","name":"x"},"z":[{}]})", eight},
      {"trailing white space", "\r\n\t {\"device\":{\"host\":\"10.0.0.8\",\"port\":8080}} \n\n", eight},
      {"host kept as written", R"({"device":{"host":"Helix-Den.local","port":1}})",
       DeviceAddr{"Helix-Den.local", 1}},
      {"empty file", "", std::nullopt},
      {"empty object", "{}", std::nullopt},
      {"not JSON", "device=10.0.0.8", std::nullopt},
      {"cut short", R"({"device":{"host":"10.0.0.8","port":8080})", std::nullopt},
      {"array at the top", R"([{"host":"10.0.0.8","port":8080}])", std::nullopt},
      {"device not an object", R"({"device":"10.0.0.8:8080"})", std::nullopt},
      {"device twice",
       R"({"device":{"host":"10.0.0.8","port":8080},"device":{"host":"10.0.0.9","port":80}})",
       std::nullopt},
      {"trailing text", R"({"device":{"host":"10.0.0.8","port":8080}} x)", std::nullopt},
      {"second object", R"({"device":{"host":"10.0.0.8","port":8080}}{})", std::nullopt},
      {"missing port", R"({"device":{"host":"10.0.0.8"}})", std::nullopt},
      {"port 0", R"({"device":{"host":"10.0.0.8","port":0}})", std::nullopt},
      {"negative port", R"({"device":{"host":"10.0.0.8","port":-80}})", std::nullopt},
      {"port too large", R"({"device":{"host":"10.0.0.8","port":65536}})", std::nullopt},
      {"fractional port", R"({"device":{"host":"10.0.0.8","port":80.5}})", std::nullopt},
      {"port as text", R"({"device":{"host":"10.0.0.8","port":"80"}})", std::nullopt},
      {"empty host", R"({"device":{"host":"","port":80}})", std::nullopt},
      {"host with a path", R"({"device":{"host":"evil.example/x?","port":80}})", std::nullopt},
      {"host with a user", R"({"device":{"host":"me@10.0.0.8","port":80}})", std::nullopt},
      {"host with a port", R"({"device":{"host":"10.0.0.8:81","port":80}})", std::nullopt},
      {"host with a space", R"({"device":{"host":"10.0.0.8 x","port":80}})", std::nullopt},
      {"host with empty label", R"({"device":{"host":"10..8","port":80}})", std::nullopt},
      {"host not text", R"({"device":{"host":10,"port":80}})", std::nullopt},
      {"invalid UTF-8", "{\"device\":{\"host\":\"10.0.0.8\",\"port\":8080},\"n\":\"\xff\"}",
       std::nullopt},
  };
  TempDir dir;
  store::FileStore s(dir.path());
  logging::Capture capture;
  // One store reads all the rows, so a nullopt row would also fail if load handed back an address
  // kept from an earlier row.
  for (const auto& c : cases) {
    write_file(s.path(), c.content);
    EXPECT_EQ(s.load(), c.expected) << c.name;
  }
  // Refusing a file is silent, unlike a failed save, which logs a warning.
  EXPECT_TRUE(capture.lines().empty());
}

// Loading must leave no trace on disk; creating the folder is left to save.
TEST(FileStore, MissingFileLoadsAsNoneAndIsNotCreated) {
  TempDir dir;
  store::FileStore s(dir.path() / "absent");
  EXPECT_EQ(s.load(), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "absent"));
}

TEST(FileStore, AFolderInPlaceOfTheFileLoadsAsNone) {
  TempDir dir;
  // Makes device.json itself a folder, so the path exists but cannot be read as a file.
  fs::create_directories(dir.path() / "device.json" / "inside");
  store::FileStore s(dir.path());
  logging::Capture capture;
  EXPECT_EQ(s.load(), std::nullopt);
  EXPECT_TRUE(capture.lines().empty());
}

// A failed save must not throw, and its one warning is the only sign of it. Both ways to fail are
// tried: before anything can be written, and at the last step.
TEST(FileStore, FailedSavesAreLoggedAndNotReported) {
  TempDir dir;
  // ASSERT_* returns from the function it stands in, so this lambda has to return void, and a
  // failure ends the lambda but not the test. The count is checked first because lines[0] needs a
  // line to exist.
  const auto only_warning = [](const logging::Capture& capture) {
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, logging::Level::Warn);
    EXPECT_EQ(lines[0].target, "dorvane_lib::store");
    const std::string prefix = "Could not remember the Helix's address: ";
    // The message has to be longer than the prefix, so some reason must follow it; its wording is
    // left open.
    ASSERT_GT(lines[0].message.size(), prefix.size()) << lines[0].message;
    EXPECT_EQ(lines[0].message.substr(0, prefix.size()), prefix);
  };

  {  // The folder cannot be made: a plain file stands where it should be.
    write_file(dir.path() / "blocked", "x");
    store::FileStore s(dir.path() / "blocked");
    logging::Capture capture;
    s.save(DeviceAddr{"10.0.0.8", 80});
    only_warning(capture);
    // The file in the way has to survive the failed save unchanged.
    EXPECT_EQ(read_file(dir.path() / "blocked"), "x");
  }
  {  // The rename fails: a folder stands where the file should be.
    const fs::path folder = dir.path() / "renamed";
    fs::create_directories(folder / "device.json" / "inside");
    store::FileStore s(folder);
    logging::Capture capture;
    s.save(DeviceAddr{"10.0.0.8", 80});
    only_warning(capture);
    // The full text is written before the rename, so a failed rename leaves it in the temporary
    // file and what stood at device.json stays there.
    EXPECT_EQ(read_file(folder / "device.json.tmp"), store::serialize_saved(DeviceAddr{"10.0.0.8", 80}));
    EXPECT_TRUE(fs::is_directory(folder / "device.json"));
  }
}

}  // namespace
