/*
 * Compares word by word, so a longer extension that merely begins with the name does not match.
 */
#include "shell/gl_device.hpp"

namespace shell {

bool names_extension(std::string_view extensions, std::string_view name) {
  while (!extensions.empty()) {
    const std::size_t end = extensions.find(' ');
    // Without a further space `end` is npos and substr takes the whole rest, so the last word is
    // compared too.
    if (extensions.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    extensions.remove_prefix(end + 1);
  }
  return false;
}

bool software_device(std::string_view device_extensions) {
  return names_extension(device_extensions, "EGL_MESA_device_software");
}

}  // namespace shell
