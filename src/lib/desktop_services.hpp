#pragma once
// The desktop's services for the application commands: the application's
// files, and the media keys, claimed through the desktop's media-player
// interface and, where the keys are free (a bare X11 session), grabbed too.
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "commands/services.hpp"
#include "lib/mpris.hpp"
#include "shell/dirs.hpp"

namespace shell {

class DesktopServices final : public app::Services {
 public:
  // `press` carries a key to the unit; `raise` shows the window; `store`
  // keeps the window's state before a restart. All are called on the main
  // thread.
  DesktopServices(AppDirs dirs, std::string log_name, std::string version,
                  std::function<void(helix::client::Key)> press, std::function<void()> raise,
                  std::function<void()> store);
  ~DesktopServices() override;

  std::filesystem::path data_folder() const override { return dirs_.data; }
  std::optional<std::filesystem::path> log_file() const override { return dirs_.log / log_name_; }
  std::filesystem::path executable() const override { return executable_; }
  std::string version() const override { return version_; }
  // From any thread: on the main thread the window's state is stored, then
  // the program's file starts anew in this process's place.
  void restart() override;

  // Main thread only, as the commands that call them run there.
  std::expected<void, std::string> bind(const commands::MediaKey& key) override;
  std::expected<void, std::string> unbind(const commands::MediaKey& key) override;

  Mpris& player() { return player_; }
  // Gives every key and the player back, on the main thread before the
  // event loop's end, since the core may hold these services past it.
  void release_all();

 private:
  static void on_key(const char* keystring, void* self);

  AppDirs dirs_;
  std::string log_name_;
  std::string version_;
  std::function<void(helix::client::Key)> press_;
  std::function<void()> store_;
  // Read once at start: once an update has replaced the file, the process's
  // own link names the old, deleted one.
  std::filesystem::path executable_;
  Mpris player_;
  std::optional<std::string> player_error_;  // why the player could not be claimed
  std::set<std::string> claimed_;            // key names, by either route
  std::set<std::string> grabbed_;            // keysyms grabbed on X11
};

}  // namespace shell
