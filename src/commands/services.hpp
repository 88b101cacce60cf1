#pragma once
// What the desktop does for the commands that serve the application rather
// than the unit. The shell implements it over GTK; tests fake it.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/media_keys.hpp"

namespace app {

class Services {
 public:
  virtual ~Services() = default;

  // The application's local data folder.
  virtual std::filesystem::path data_folder() const = 0;
  // The log file ("Dorvane.log" in the log folder); none without a folder.
  virtual std::optional<std::filesystem::path> log_file() const = 0;
  // The running program's file and version.
  virtual std::filesystem::path executable() const = 0;
  virtual std::string version() const = 0;

  // Starts the program anew from its file, once the window's state is
  // stored; the running one does not come back from it.
  virtual void restart() = 0;

  // Claims one media key for the program, so its presses reach the unit;
  // fails with the reason the desktop gave.
  virtual std::expected<void, std::string> bind(const commands::MediaKey& key) = 0;
  // Gives it back; a key that was not claimed is no error.
  virtual std::expected<void, std::string> unbind(const commands::MediaKey& key) = 0;
};

}  // namespace app
