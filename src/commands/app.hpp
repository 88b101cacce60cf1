#pragma once
// The commands that serve the application rather than the unit: the
// keep-in-tray preference, the log's newest lines and the media keys. They
// run on the caller's thread and never touch the unit.
#include <string_view>

#include "commands/call.hpp"

namespace commands {

// The rejection's message when the play/pause key cannot be had.
inline constexpr std::string_view MEDIA_KEYS_REFUSED =
    "The media keys could not be claimed. Another program may hold them, or the desktop lets no "
    "program take them: quit other media players and try again. On Wayland, set the media "
    "shortcuts in your desktop's keyboard settings instead.";

inline constexpr std::size_t LOG_TAIL_LINES = 40;

Reply app_keep_in_tray(Call& call);
Reply app_log_tail(Call& call);
Reply helix_media_keys(Call& call);

}  // namespace commands
