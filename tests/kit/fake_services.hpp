#pragma once
// The desktop's services as the application commands see them, recorded:
// every claim and release of a media key in order, with keys the test names
// refused as another program holding them would.
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/services.hpp"

namespace kit {

class FakeServices final : public app::Services {
 public:
  explicit FakeServices(std::filesystem::path data = {}, std::optional<std::filesystem::path> log_file = {})
      : data_(std::move(data)), log_file_(std::move(log_file)) {}

  std::filesystem::path data_folder() const override { return data_; }
  std::optional<std::filesystem::path> log_file() const override { return log_file_; }
  std::filesystem::path executable() const override {
    std::lock_guard lock(mutex_);
    return executable_;
  }
  std::string version() const override {
    std::lock_guard lock(mutex_);
    return version_;
  }

  std::expected<void, std::string> bind(const commands::MediaKey& key) override;
  std::expected<void, std::string> unbind(const commands::MediaKey& key) override;

  // Keys (by name, e.g. "MediaTrackNext") that bind refuses.
  void refuse(std::string name);
  // "bind NAME" / "unbind NAME", in call order.
  std::vector<std::string> calls() const;
  // The names bound now, in table order.
  std::vector<std::string> bound() const;
  void clear_calls();

  // Records the restart and comes back, so a test can look at what followed.
  void restart() override;
  int restarts() const;
  void set_executable(std::filesystem::path path);
  void set_version(std::string version);

 private:
  std::filesystem::path data_;
  std::optional<std::filesystem::path> log_file_;
  mutable std::mutex mutex_;
  std::set<std::string> refused_;
  std::set<std::string> bound_;
  std::vector<std::string> calls_;
  std::filesystem::path executable_ = "/nonexistent/dorvane";
  int restarts_ = 0;
  std::string version_ = "1.0.0-beta.5";
};

}  // namespace kit
