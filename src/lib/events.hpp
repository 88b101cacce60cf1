#pragma once
// Events from the core to the page ("helix:state" and the like).
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace shell {

// Hands the JSON text `payload` to the page's listeners of `name`. Callable
// from any thread; events reach the page in the order of the calls. The page
// asks for the state when it starts, so a page still loading misses nothing.
// The page is reached later, on the main thread, so an event that finds no
// window, or whose script fails in the page, is logged there ("Could not
// update the interface: …") rather than reported to the caller.
void emit_event(std::string_view name, std::string_view payload);

// The view that events go to (main thread only; null to stop them).
void set_event_view(WebKitWebView* view);

}  // namespace shell
