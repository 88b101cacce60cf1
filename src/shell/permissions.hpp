#pragma once
// What the page may be given of the computer's devices and services when
// WebKit asks: the microphone alone, to the page's own origin, and only while
// the page's own setting for it is on. Everything else is refused.
#include <string_view>

namespace shell {

// One request as WebKit describes it.
struct PermissionAsk {
  bool user_media = false;  // a capture request (getUserMedia or screen capture)
  bool audio = false;
  bool video = false;
  bool display = false;
  std::string_view page_uri;  // the address the window shows
};

enum class PermissionAnswer {
  Deny,
  // Allowed if the page's stored microphone setting is on (read in the page).
  IfMicrophoneSettingOn,
};

PermissionAnswer answer(const PermissionAsk& ask);

// A script that the page evaluates to true only while the user has the
// visualiser's microphone switched on.
inline constexpr std::string_view MICROPHONE_SETTING_SCRIPT =
    "(() => { try { return JSON.parse(localStorage.getItem('helix-prefs')).microphone === true }"
    " catch { return false } })()";

}  // namespace shell
