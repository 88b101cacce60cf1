// ctest-label: shell
// HELIX_ADDRESS as start-up reads it: an address that parses is the
// session's configured address, anything else is none and logs nothing.
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
TEST(ShellConfiguredAddress, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/configured_address.hpp"

#include <gtest/gtest.h>

#include "kit/session_fakes.hpp"
#include "logging/log.hpp"

namespace {

using helix::model::DeviceAddr;

TEST(ConfiguredAddress, TextThatParsesIsTheAddressAndOtherTextIsNoneSilently) {
  struct Case {
    const char* value;
    std::optional<DeviceAddr> want;
  };
  const Case cases[] = {
      {"10.0.0.5", DeviceAddr{"10.0.0.5", 80}},
      {" 192.168.1.20:8080 ", DeviceAddr{"192.168.1.20", 8080}},
      {"http://10.0.0.5/", DeviceAddr{"10.0.0.5", 80}},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"not an address!", std::nullopt},
      {"10.0.0.5:99999", std::nullopt},
      {"10.0.0.5:", std::nullopt},
      {"\xff\xfe", std::nullopt},
  };
  for (const auto& c : cases) {
    logging::Capture log;
    EXPECT_EQ(shell::configured_address(c.value), c.want) << (c.value ? c.value : "(unset)");
    EXPECT_TRUE(log.lines().empty()) << (c.value ? c.value : "(unset)");
  }
}

TEST(ConfiguredAddress, TheSessionStartsWithItOrWithoutOne) {
  {
    kit::SessionRig rig({.configured = shell::configured_address("10.0.0.5")});
    EXPECT_EQ(rig.session().known_addresses(), (std::vector<DeviceAddr>{{"10.0.0.5", 80}}));
  }
  logging::Capture log;
  kit::SessionRig rig({.configured = shell::configured_address("10.0.0.5:port")});
  EXPECT_TRUE(rig.session().known_addresses().empty());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
#endif
