#pragma once
// The file name a save dialog proposes for a file from the unit.
#include <string>
#include <string_view>

namespace saving {

// The last part of `path` ("/sdcard/Music/" gives "Music"), as text with
// invalid UTF-8 replaced by U+FFFD; "file" when there is none to give.
std::string suggested_name(std::string_view path);

}  // namespace saving
