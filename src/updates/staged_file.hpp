#pragma once
// A new file made beside the one it will replace, so the replacement is one
// rename on one file system: until `commit` the old file is untouched, and a
// staged file that is not committed is removed.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace updates {

class StagedFile {
 public:
  // Fails with the system's reason (for example, a folder that cannot be written).
  static std::expected<StagedFile, std::string> beside(const std::filesystem::path& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile();

  // False when the system refused the bytes; `failure` then says why.
  bool write(std::span<const std::uint8_t> bytes);
  const std::string& failure() const { return failure_; }

  // Gives the new file the target's permissions, makes it durable, renames
  // it over the target and makes the rename durable.
  std::expected<void, std::string> commit();

  // Closes and removes the file unless it was committed; safe to repeat.
  void discard();

 private:
  StagedFile(std::filesystem::path target, std::string temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}

  std::filesystem::path target_;
  std::string temp_;
  int fd_ = -1;
  std::string failure_;
};

}  // namespace updates
