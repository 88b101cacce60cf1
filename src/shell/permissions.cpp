/*
 * Denies everything but a sound-only capture asked from the page's own address, and leaves even
 * that to the page's setting.
 */
#include "shell/permissions.hpp"

#include "shell/page_calls.hpp"

namespace shell {

PermissionAnswer answer(const PermissionAsk& ask) {
  const bool microphone_only = ask.user_media && ask.audio && !ask.video && !ask.display;
  if (!microphone_only || !is_page_address(ask.page_uri)) return PermissionAnswer::Deny;
  return PermissionAnswer::IfMicrophoneSettingOn;
}

}  // namespace shell
