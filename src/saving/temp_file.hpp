#pragma once
// A file written beside its destination under a name of its own and put in
// place only once every byte is on disk, so a failed write never touches the
// file that was there before and never leaves a partial one behind.
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace saving {

class TempFile {
 public:
  // Creates the folders above `dest` that are missing, then a new file in
  // `dest`'s folder that nothing else can have opened.
  static std::expected<TempFile, std::error_code> create(const std::filesystem::path& dest);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Removes the file unless it was put in place.
  ~TempFile();

  // All of `bytes`, or the system's reason why not.
  std::error_code write(std::string_view bytes);
  // Waits until the data is on disk, puts the file in `dest`'s place and
  // makes the new name durable too.
  std::error_code commit();

  const std::filesystem::path& path() const { return temp_; }

 private:
  TempFile(int fd, std::filesystem::path temp, std::filesystem::path dest)
      : fd_(fd), temp_(std::move(temp)), dest_(std::move(dest)) {}
  void discard();

  int fd_ = -1;
  std::filesystem::path temp_;
  std::filesystem::path dest_;
  bool placed_ = false;
};

}  // namespace saving
