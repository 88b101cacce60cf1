/*
 * Writes a file under a random hidden name in its destination's folder and renames it into place
 * on commit. The order is create(), any number of write() calls, then one commit(). An object
 * destroyed before its rename succeeded closes and removes the temporary file.
 */
#include "saving/temp_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

namespace saving {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

std::string random_tag() {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::string tag;
  for (int i = 0; i < 10; ++i) tag += digits[device() % 36];
  return tag;
}

}  // namespace

std::expected<TempFile, std::error_code> TempFile::create(const fs::path& dest) {
  std::error_code ec;
  const fs::path folder = dest.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec);
  }
  // A file that is replaced keeps the permissions it had, as it would had it
  // been overwritten in place; a new one gets the defaults the umask leaves.
  struct stat old {};
  const bool replaces = ::stat(dest.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path temp = dest.parent_path() / ("." + dest.filename().string() + "." + random_tag() + ".part");
    // O_EXCL fails if the name already exists, even as a link, so no other file is opened or
    // truncated; a clash just draws a new tag.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    // The umask trims the mode given to open(), so the old permissions need a call of their own.
    if (replaces) (void)::fchmod(fd, old.st_mode & 07777);
    return TempFile(fd, temp, dest);
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

// The source is left without a descriptor and marked as placed, so its destructor neither closes
// nor deletes anything.
TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_(std::move(other.temp_)),
      dest_(std::move(other.dest_)),
      placed_(std::exchange(other.placed_, true)) {}

TempFile::~TempFile() { discard(); }

void TempFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!placed_) {
    placed_ = true;
    ::unlink(temp_.c_str());
  }
}

std::error_code TempFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // The system may take only some of the bytes, so the loop goes on with the rest.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code TempFile::commit() {
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd_) != 0) return last_error();
  // The descriptor is given up before the result is known, so discard() cannot close it a second
  // time.
  if (::close(std::exchange(fd_, -1)) != 0) return last_error();
  if (::rename(temp_.c_str(), dest_.c_str()) != 0) return last_error();
  placed_ = true;
  // The rename is only as durable as the folder that records it.
  const fs::path folder = dest_.parent_path().empty() ? fs::path(".") : dest_.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace saving
