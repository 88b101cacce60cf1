/*
 * Claims media keys by two routes, the desktop's player interface and direct X11 grabs, and counts
 * a key as claimed when either works. The player is shared by all keys, while grabs are tracked
 * one by one, so each route is undone separately. Restarting is passed to the main thread, where
 * the window's state is stored first.
 */
#include "lib/desktop_services.hpp"

#include "logging/log.hpp"
#include "updates/restart.hpp"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <keybinder.h>

namespace shell {

namespace {

// False also when there is no display; keybinder works only on X11, so this guards its start and
// every new grab.
bool on_x11() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

}  // namespace

namespace {

std::filesystem::path own_file() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty path rather than an exception.
  return ec ? std::filesystem::path{} : self;
}

}  // namespace

// Members are initialised in the order of their declaration, so press_ takes its copy of the
// handler before player_ moves it away.
DesktopServices::DesktopServices(AppDirs dirs, std::string log_name, std::string version,
                                 std::function<void(helix::client::Key)> press, std::function<void()> raise,
                                 std::function<void()> store)
    : dirs_(std::move(dirs)),
      log_name_(std::move(log_name)),
      version_(std::move(version)),
      press_(press),
      store_(std::move(store)),
      executable_(own_file()),
      player_(Mpris::Handlers{std::move(press), std::move(raise)}) {
  if (on_x11()) keybinder_init();
}

DesktopServices::~DesktopServices() = default;

void DesktopServices::release_all() {
  for (const auto& keysym : grabbed_) keybinder_unbind_all(keysym.c_str());
  grabbed_.clear();
  claimed_.clear();
  player_.release();
}

void DesktopServices::restart() {
  // Runs at once if the caller can own the main context and is queued otherwise, so this object
  // must outlive a queued call.
  g_main_context_invoke(
      nullptr,
      [](gpointer self) -> gboolean {
        auto* services = static_cast<DesktopServices*>(self);
        // Stored first, because a restart that succeeds does not come back here; the warning below
        // is reached only on failure.
        if (services->store_) services->store_();
        const std::string why =
            updates::restart_program(services->executable_, {services->executable_.string()});
        logging::warn(logging::APP_TARGET, "Dorvane could not start again: " + why);
        return G_SOURCE_REMOVE;
      },
      this);
}

void DesktopServices::on_key(const char* keystring, void* self) {
  auto* services = static_cast<DesktopServices*>(self);
  // A null or unknown key string finds no row and is ignored.
  if (const auto* row = commands::media_key_by_keysym(keystring ? keystring : ""); row && services->press_)
    services->press_(row->key);
}

std::expected<void, std::string> DesktopServices::bind(const commands::MediaKey& key) {
  const std::string name(key.name), keysym(key.keysym);
  // The player comes with the first key claimed and goes with the last.
  if (claimed_.empty()) {
    auto claimed = player_.claim();
    // The outcome is kept for later keys: they do not try the player again until no key is
    // claimed.
    player_error_ = claimed ? std::nullopt : std::optional(claimed.error());
  }
  std::optional<std::string> grab_error;
  if (!on_x11()) {
    grab_error = "this display does not allow global keys";
  } else if (!grabbed_.contains(keysym)) {
    // Grabbed once per keysym, so claiming a key again adds no second grab.
    if (keybinder_bind(keysym.c_str(), on_key, this)) grabbed_.insert(keysym);
    else grab_error = "another program holds " + keysym;
  }
  // Where the desktop's media daemon holds the keys it hands their presses
  // to the player, so a grab that fails there loses nothing.
  if (!grab_error || !player_error_) {
    claimed_.insert(name);
    return {};
  }
  // Both errors are set here, so both can be read below. The player is released only if no earlier
  // key is still claimed.
  if (claimed_.empty()) player_.release();
  return std::unexpected(*player_error_ + ", and " + *grab_error);
}

std::expected<void, std::string> DesktopServices::unbind(const commands::MediaKey& key) {
  const std::string name(key.name), keysym(key.keysym);
  // The grab is undone even if the name turns out not to be claimed; the error is reported only
  // after all cleaning up.
  if (grabbed_.erase(keysym) > 0) keybinder_unbind_all(keysym.c_str());
  const bool was = claimed_.erase(name) > 0;
  if (claimed_.empty()) player_.release();
  if (!was) return std::unexpected(name + " was not claimed");
  return {};
}

}  // namespace shell
