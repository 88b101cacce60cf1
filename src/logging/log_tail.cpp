/*
 * Reads a bounded stretch from the end of a log file, splits it into lines, and tops up from the
 * rotated file when too few are found. read_end yields raw bytes or nothing, last_lines decodes
 * and filters them, and log_tail joins both results oldest first. Blank lines do not count towards
 * the total, so a long but mostly blank current file still leads to the rotated one.
 */
#include "logging/log_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "text/unicode.hpp"

namespace logging {

namespace {

// The file's last TAIL_READ_LIMIT bytes; none when it cannot be read whole.
// Plain system calls, so a folder or a vanished file is a value, not a throw.
std::optional<std::string> read_end(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st{};
  // A folder can be opened for reading, so the type check is what turns it away.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::size_t>(st.st_size);
    // With the limit at 1048576, a file of 1500000 bytes gives a skip of 451424; a file within the
    // limit is read from 0.
    const std::size_t skip = size > TAIL_READ_LIMIT ? size - TAIL_READ_LIMIT : 0;
    std::string bytes(size - skip, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
      // One call may return fewer bytes than asked for, so the loop goes on from skip + got until
      // the buffer is full.
      const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(skip + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      if (n == 0) break;  // shrank while read
      got += static_cast<std::size_t>(n);
    }
    if (!failed) {
      bytes.resize(got);
      // A cut start is a partial line: drop it.
      if (skip > 0) {
        const auto nl = bytes.find('\n');
        bytes.erase(0, nl == std::string::npos ? bytes.size() : nl + 1);
      }
      out = std::move(bytes);
    }
  }
  ::close(fd);
  return out;
}

}  // namespace

std::vector<std::string> last_lines(std::string_view bytes, std::size_t count) {
  const std::string text = text::decode_utf8_lossy(bytes);
  std::vector<std::string> kept;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!text::trim_white_space(line).empty()) kept.emplace_back(line);
  }
  if (kept.size() > count) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(count));
  return kept;
}

std::vector<std::string> log_tail(const std::filesystem::path& file, std::size_t count) {
  std::vector<std::string> lines;
  if (auto current = read_end(file)) lines = last_lines(*current, count);
  if (lines.size() < count) {
    auto rotated = file;
    rotated.replace_filename(file.stem().string() + ".1" + file.extension().string());
    if (auto older = read_end(rotated)) {
      // Only the shortfall is asked for: with a count of 5 and 2 current lines, the last 3 older
      // ones go in front.
      auto before = last_lines(*older, count - lines.size());
      before.insert(before.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
      lines = std::move(before);
    }
  }
  return lines;
}

}  // namespace logging
