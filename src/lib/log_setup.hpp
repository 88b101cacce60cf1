#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace shell {

inline constexpr std::size_t LOG_FILE_LIMIT = 40000;

// Sends the log to the standard output and to "{product}.log" in `folder`,
// which is kept to at most LOG_FILE_LIMIT bytes.
std::expected<void, std::string> start_logging(const std::filesystem::path& folder, const std::string& product);

}  // namespace shell
