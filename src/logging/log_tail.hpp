#pragma once
// The newest lines of the program's log file, as the device report shows
// them. Parsing is apart from the reading, so either can be checked alone.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace logging {

// The last `count` lines of `bytes` that are not blank, oldest first and
// kept as written. Invalid UTF-8 becomes U+FFFD; "\n" ends a line and a "\r"
// before it is dropped; a last line without "\n" counts.
std::vector<std::string> last_lines(std::string_view bytes, std::size_t count);

// At most this much of the end of a file is read: the log sink keeps its
// file far smaller, and a file grown by anything else costs no more.
inline constexpr std::size_t TAIL_READ_LIMIT = 1u << 20;

// The last `count` lines of the log file `file` ("Dorvane.log"), with older
// ones from the file the sink rotated out ("Dorvane.1.log") when the current
// file holds fewer. A file that cannot be read adds nothing.
std::vector<std::string> log_tail(const std::filesystem::path& file, std::size_t count);

}  // namespace logging
