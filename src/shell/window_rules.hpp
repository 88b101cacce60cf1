#pragma once
// What the main window does when it is closed or changes focus, apart from
// GTK so the rules can be checked on their own.
#include <optional>

namespace shell {

enum class CloseAction {
  LeaveFullscreenThenHide,  // out of full screen first, then hidden once it is out
  Hide,
  Quit,  // stores the window's state and ends the program with 0
};

// Hiding needs somewhere to come back from: with no tray host showing our
// icon a hidden window could only come back through a second launch, so
// the program quits instead, as it also does when the user turned keep-in-
// tray off. `fullscreen` is none when the question failed.
CloseAction on_close(bool keep_in_tray, bool tray_host, std::optional<bool> fullscreen);

// A focus change as the session hears it: the flag is stored, and a gain
// after a loss wakes the session once. Anything with the session's
// `set_focused` (returning the old value) and `wake`.
template <typename Session>
void focus_changed(Session* session, bool gained) {
  if (session == nullptr) return;
  const bool was = session->set_focused(gained);
  if (gained && !was) session->wake();
}

// The checks `hide_window` makes while waiting for the window to leave full
// screen, and the waits around them, in milliseconds.
inline constexpr int HIDE_CHECKS = 30;
inline constexpr int HIDE_CHECK_EVERY_MS = 100;
inline constexpr int HIDE_AFTER_MS = 700;

}  // namespace shell
