#pragma once
// Holds the tray's texts until the program has a tray icon to show them on.
#include <mutex>
#include <string>

#include "listener/state_listener.hpp"

namespace shell {

class KeptTray final : public listener::Tray {
 public:
  void set_now_text(const std::string& text) override {
    std::lock_guard lock(mutex_);
    now_ = text;
  }
  void set_tooltip(const std::string& text) override {
    std::lock_guard lock(mutex_);
    tooltip_ = text;
  }
  std::string now_text() const {
    std::lock_guard lock(mutex_);
    return now_;
  }

 private:
  mutable std::mutex mutex_;
  // What the tray shows until the first snapshot.
  std::string now_ = "Looking for a Viroziv\u2026";
  std::string tooltip_ = "Dorvane\nLooking for a Viroziv\u2026";
};

}  // namespace shell
