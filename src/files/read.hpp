#pragma once
// Reading a whole file as it stands on disk, bytes unchanged.
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace files {

// The bytes, or the system's reason when the file cannot be opened or a read
// fails part way (a folder in the file's place, say); an empty file is an
// empty text. Never throws.
std::expected<std::string, std::error_code> read_all(const std::filesystem::path& path);

}  // namespace files
