#include "lib/events.hpp"

#include <string>

#include <webkit2/webkit2.h>

#include "lib/main_thread.hpp"
#include "logging/log.hpp"
#include "shell/bridge_protocol.hpp"

namespace shell {

namespace {
// Touched on the main thread only.
WebKitWebView* event_view = nullptr;

void failed(std::string_view why) {
  logging::warn(logging::APP_TARGET, "Could not update the interface: " + std::string(why));
}

void on_evaluated(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) {
    failed(error->message);
    g_error_free(error);
  }
}
}  // namespace

void set_event_view(WebKitWebView* view) { event_view = view; }

void emit_event(std::string_view name, std::string_view payload) {
  // The script is built on the caller's thread, so a large snapshot does not
  // hold up the main thread while it is written out.
  on_main_thread([script = event_script(name, payload)] {
    if (!event_view) return failed("the window is gone");
    webkit_web_view_evaluate_javascript(event_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, on_evaluated, nullptr);
  });
}

}  // namespace shell
