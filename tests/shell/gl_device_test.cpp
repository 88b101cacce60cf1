// ctest-label: shell
#ifndef DORVANE_SHELL_BUILT
#include <gtest/gtest.h>
TEST(ShellGlDevice, NeedsTheDesktopBuild) { GTEST_SKIP() << "configured without the desktop program"; }
#else
#include "shell/gl_device.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ShellGlDevice, SoftwareOnlyWhenTheDeviceSaysSoInAWholeWord) {
  struct Case {
    const char* extensions;
    bool software;
  };
  // The extensions form one list separated by spaces, and the name must match a whole entry at any
  // position. A plain text search would accept the rows with "_not" added or "X" in front. The
  // last row has a double space and a name one letter short.
  const Case cases[] = {
      {"EGL_MESA_device_software EGL_EXT_device_drm_render_node", true},  // llvmpipe
      {"EGL_EXT_device_drm EGL_MESA_device_software", true},
      {"EGL_MESA_device_software", true},
      {"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", false},  // a GPU
      {"", false},
      {"EGL_MESA_device_software_not", false},
      {"XEGL_MESA_device_software", false},
      {"EGL_EXT_device_drm  EGL_MESA_device_softwar", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::software_device(c.extensions), c.software) << c.extensions;
}

}  // namespace
#endif
