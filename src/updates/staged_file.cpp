/*
 * Replaces a file by writing its successor beside it and renaming that into place.
 * StagedFile::beside creates the temporary file, write appends to it, and commit carries over the
 * mode, syncs, closes and renames. Until commit succeeds the object owns the descriptor and the
 * temporary file, and its destructor gives up both.
 */
#include "updates/staged_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace updates {

namespace {

std::string reason(int code) { return std::strerror(code); }

}  // namespace

std::expected<StagedFile, std::string> StagedFile::beside(const std::filesystem::path& target) {
  std::string temp = target.string() + ".update-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(reason(errno));
  return StagedFile(target, std::move(temp), fd);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      failure_(std::move(other.failure_)) {
  // A moved-from string may keep its text; clearing it keeps other's destructor from deleting the
  // file now owned here.
  other.temp_.clear();
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  // Each member is emptied as it is released, so a second call does nothing.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) ::unlink(std::exchange(temp_, std::string()).c_str());
}

bool StagedFile::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = reason(n < 0 ? errno : EIO);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

std::expected<void, std::string> StagedFile::commit() {
  if (fd_ < 0) return std::unexpected(std::string("the new file is gone"));
  struct stat old {};
  int failure = 0;
  // The target must already exist. Its mode is copied because mkostemp creates the file as 0600,
  // which would leave a program unable to run.
  if (::stat(target_.c_str(), &old) != 0)
    failure = errno;
  else if (::fchmod(fd_, old.st_mode & 07777) != 0 || ::fsync(fd_) != 0)
    failure = errno;
  if (::close(std::exchange(fd_, -1)) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temp_.c_str(), target_.c_str()) != 0) failure = errno;
  if (failure) {
    discard();
    return std::unexpected(reason(failure));
  }
  temp_.clear();
  // The rename lives in the folder: without this a crash could bring the old
  // file back, or neither.
  const auto folder = target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // By now the new file is in place, so a failed folder sync is not reported.
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace updates
