#pragma once
// The update a check found, kept for the install; and its offer to the page.
#include <mutex>
#include <utility>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "updates/manifest.hpp"

namespace updates {

struct Update {
  std::string version;
  std::optional<std::string> notes;
  Package package;
};

// Held only to replace or take the update, never across the network.
class Pending {
 public:
  void replace(std::optional<Update> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
  }
  std::optional<Update> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(update_, std::nullopt);
  }

 private:
  std::mutex mutex_;
  std::optional<Update> update_;
};

// {"version", "notes"}: notes null when there are none or they are blank.
json::Value available_json(const Update& update);

enum class UpdateError {
  NotConfigured,
  NothingPending,
  Updater,
};

// The page's text of an error; `detail` is the updater's own, for Updater.
std::string message_of(UpdateError error, std::string_view detail = {});

}  // namespace updates
