#include "lib/events.hpp"

#include <webkit2/webkit2.h>

#include "lib/main_thread.hpp"
#include "shell/bridge_protocol.hpp"

namespace shell {

namespace {
// Touched on the main thread only.
WebKitWebView* event_view = nullptr;
}  // namespace

void set_event_view(WebKitWebView* view) { event_view = view; }

void emit_event(std::string_view name, std::string_view payload) {
  // The script is built on the caller's thread, so a large snapshot does not
  // hold up the main thread while it is written out.
  on_main_thread([script = event_script(name, payload)] {
    if (!event_view) return;
    webkit_web_view_evaluate_javascript(event_view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace shell
