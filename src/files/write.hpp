#pragma once
// Writing a whole text to a file in as few system calls as the system allows,
// reporting the system's reason on failure.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace files {

enum class Mode {
  Replace,  // create or truncate
  Append,   // create or add at the end, so a reader sees a torn line at worst
};

std::error_code write_all(const std::filesystem::path& path, std::string_view bytes, Mode mode);

}  // namespace files
