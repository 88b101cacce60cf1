/*
 * Reads a file to its end through POSIX calls and returns one string, or the errno of the call
 * that failed.
 */
#include "files/read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace files {

namespace {
std::error_code last_error() { return {errno, std::system_category()}; }
}  // namespace

std::expected<std::string, std::error_code> read_all(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  std::string bytes;
  struct stat info {};
  // Only a hint that spares reallocations: the loop below reads to the end even when fstat fails
  // or the file has grown since.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may overwrite errno.
      const std::error_code ec = last_error();
      ::close(fd);
      return std::unexpected(ec);
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace files
