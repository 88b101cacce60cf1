#pragma once
// Reading a whole file as it stands on disk, bytes unchanged.
#include <filesystem>
#include <optional>
#include <string>

namespace files {

// None when the file cannot be opened or a read fails part way; an empty file
// is an empty text.
std::optional<std::string> read_all(const std::filesystem::path& path);

}  // namespace files
