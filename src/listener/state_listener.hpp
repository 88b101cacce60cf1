#pragma once
// The one path by which session state leaves the core: every published
// snapshot goes to the listening history, the tray's text and the page.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "helix/session/session.hpp"
#include "helix/session/snapshot.hpp"
#include "json/json.hpp"

namespace history {
class History;
}

namespace listener {

inline constexpr std::string_view STATE_EVENT = "helix:state";

// The tray as the listener sees it; the shell applies the texts on its own
// thread. Failures are the shell's to ignore.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual void set_now_text(const std::string& text) = 0;
  virtual void set_tooltip(const std::string& text) = 0;
  // The desktop's media controls follow the unit too.
  virtual void now_playing(const helix::session::Snapshot&) {}
};

// Sends an event with its payload's JSON text to every page; fails with the
// reason.
using Emit = std::function<std::expected<void, std::string>(std::string_view event,
                                                            const std::string& payload)>;

// The tray menu's first item for a snapshot.
std::string tray_text(const helix::session::Snapshot& snapshot);
std::string tray_tooltip(const std::string& text);

helix::session::Listener state_listener(std::shared_ptr<history::History> history,
                                        std::shared_ptr<Tray> tray, Emit emit);

}  // namespace listener
