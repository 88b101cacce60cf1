#include "lib/gl_probe.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <filesystem>
#include <system_error>

#include "shell/gl_device.hpp"

namespace shell {

namespace {
template <typename Fn>
Fn egl_function(const char* name) {
  return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

bool has_render_node() {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}
}  // namespace

bool gl_renders_in_software() {
  // With no render node no GPU can draw for the web process; asking EGL
  // would only load the software driver to say so.
  if (!has_render_node()) return true;
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client == nullptr || !names_extension(client, "EGL_MESA_platform_surfaceless") ||
      !names_extension(client, "EGL_EXT_device_query"))
    return false;
  const auto get_display = egl_function<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  const auto query_display = egl_function<PFNEGLQUERYDISPLAYATTRIBEXTPROC>("eglQueryDisplayAttribEXT");
  const auto query_device = egl_function<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
  if (get_display == nullptr || query_display == nullptr || query_device == nullptr) return false;
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  bool software = false;
  EGLAttrib device = 0;
  if (query_display(display, EGL_DEVICE_EXT, &device) && device != 0) {
    const char* extensions = query_device(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
    software = extensions != nullptr && software_device(extensions);
  }
  // Left initialised: WebKit may hold the same display, and terminating it
  // would pull it from under WebKit.
  return software;
}

}  // namespace shell
