/*
 * Records media-key claims and restarts instead of acting on a desktop: bind and unbind log each
 * attempt before its outcome is known, refused_ decides which claims fail, and bound_ holds those
 * that stand. The methods here share one mutex, so a test may read or change the record while
 * commands run on another thread.
 */
#include "kit/fake_services.hpp"

namespace kit {

std::expected<void, std::string> FakeServices::bind(const commands::MediaKey& key) {
  std::lock_guard lock(mutex_);
  const std::string name(key.name);
  calls_.push_back("bind " + name);
  // A refused claim is still in calls_ but leaves bound_ alone, so a key bound before refuse named
  // it stays bound.
  if (refused_.contains(name)) return std::unexpected("another program holds " + std::string(key.keysym));
  bound_.insert(name);
  return {};
}

std::expected<void, std::string> FakeServices::unbind(const commands::MediaKey& key) {
  std::lock_guard lock(mutex_);
  const std::string name(key.name);
  calls_.push_back("unbind " + name);
  // Releasing a key that was never claimed fails, as the desktop's does; the
  // command must not mind.
  if (bound_.erase(name) == 0) return std::unexpected(name + " was not claimed");
  return {};
}

void FakeServices::refuse(std::string name) {
  std::lock_guard lock(mutex_);
  refused_.insert(std::move(name));
}

std::vector<std::string> FakeServices::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FakeServices::bound() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // Walks the key table because the set would give alphabetical order.
  for (const auto& row : commands::MEDIA_KEYS)
    if (bound_.contains(std::string(row.name))) out.emplace_back(row.name);
  return out;
}

void FakeServices::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void FakeServices::restart() {
  std::lock_guard lock(mutex_);
  ++restarts_;
}

int FakeServices::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

void FakeServices::set_executable(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  executable_ = std::move(path);
}

void FakeServices::set_version(std::string version) {
  std::lock_guard lock(mutex_);
  version_ = std::move(version);
}

}  // namespace kit
