#pragma once
// What the machine's GL device says of itself, read from its extension list.
#include <string_view>

namespace shell {

// Whether a space-separated extension list names `name` as a whole word.
bool names_extension(std::string_view extensions, std::string_view name);

// Whether an EGL device with these extensions renders in software (Mesa's
// llvmpipe or softpipe mark their device so).
bool software_device(std::string_view device_extensions);

}  // namespace shell
