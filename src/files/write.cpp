/*
 * Writes a text through a POSIX descriptor, looping until no bytes are left.
 */
#include "files/write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace files {

namespace {
std::error_code last_error() { return {errno, std::system_category()}; }
}  // namespace

std::error_code write_all(const std::filesystem::path& path, std::string_view bytes, Mode mode) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return last_error();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code ec = last_error();
      ::close(fd);
      return ec;
    }
    // A write may take only part: 4 of 10 bytes accepted leaves 6 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some file systems report a write error only at close, so a failure here counts too.
  if (::close(fd) != 0) return last_error();
  return {};
}

}  // namespace files
