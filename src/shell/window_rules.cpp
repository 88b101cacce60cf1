/*
 * Hiding needs both conditions, or the program quits; an unknown full-screen state counts as not
 * full screen.
 */
#include "shell/window_rules.hpp"

namespace shell {

CloseAction on_close(bool keep_in_tray, bool tray_host, std::optional<bool> fullscreen) {
  if (!keep_in_tray || !tray_host) return CloseAction::Quit;
  return fullscreen.value_or(false) ? CloseAction::LeaveFullscreenThenHide : CloseAction::Hide;
}

}  // namespace shell
