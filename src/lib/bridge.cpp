#include "lib/bridge.hpp"

#include <atomic>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "lib/main_thread.hpp"
#include "logging/log.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/page_calls.hpp"

namespace shell {

namespace {

constexpr std::string_view LOG_TARGET = logging::APP_TARGET;

// The envelope goes to the page as a string, which the page script parses:
// an object built here would reach the page with its keys in another order.
void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& envelope_text) {
  JSCValue* envelope = jsc_value_new_string(context, envelope_text.c_str());
  webkit_script_message_reply_return_value(reply, envelope);
  g_object_unref(envelope);
}

// The one answer to one page call. The core may answer from any thread, and
// later; the web view's reply is only touched on the main thread.
// The reply value is built in the context the call arrived in, the web
// view's own, rather than in a second JavaScript machine kept for good.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    // Dropped without an answer (or after one): the last references go on
    // the main thread, where the web view answers an unanswered call itself.
    on_main_thread([r = reply, c = context] {
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::atomic<bool> answered{false};
};

commands::ReplySink sink_for(WebKitScriptMessageReply* reply, JSCValue* value) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  return [pending](commands::Reply r) {
    if (pending->answered.exchange(true)) return;  // exactly one answer per call
    // Written on the answering thread, so a large reply does not hold up
    // the main thread while it is written out.
    on_main_thread([pending, text = reply_envelope(r)] { send(pending->reply, pending->context, text); });
  };
}

}  // namespace

Bridge::Bridge(const Context& context, commands::Dispatch dispatch)
    : context_(context), dispatch_(std::move(dispatch)) {}

void Bridge::attach(GtkWindow* window, WebKitWebView* view) {
  window_ = window;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &desktop_prefers_dark_, nullptr);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const std::string source(bridge_script());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  const std::string signal = std::string("script-message-with-reply-received::") + MESSAGE_HANDLER;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, MESSAGE_HANDLER, nullptr);

  // A window drag starts from the press that the page saw; the page asks for
  // it only after the press has reached it.
  gint threshold = 8;
  g_object_get(gtk_settings_get_default(), "gtk-dnd-drag-threshold", &threshold, nullptr);
  drag_ = TitleDrag(threshold);
  gtk_widget_add_events(GTK_WIDGET(view),
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), this);
}

// The page still gets every press, move and release.
gboolean Bridge::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  TitleDrag& drag = static_cast<Bridge*>(self)->drag_;
  switch (event->type) {
    case GDK_BUTTON_PRESS: drag.pressed(event->button, event->x_root, event->y_root, event->time); break;
    case GDK_2BUTTON_PRESS: drag.counted(event->button, 2); break;
    case GDK_3BUTTON_PRESS: drag.counted(event->button, 3); break;
    case GDK_BUTTON_RELEASE: drag.released(event->button); break;
    default: break;
  }
  return FALSE;
}

gboolean Bridge::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<Bridge*>(data);
  self->act(self->drag_.moved(event->x_root, event->y_root, event->time));
  return FALSE;
}

// What a title bar does: a drag moves the window; a double click does what
// the desktop asks of a title bar's double click.
void Bridge::act(TitleDrag::Action action) {
  using Action = TitleDrag::Action;
  if (action == Action::Move) {
    const auto& press = drag_.press();
    gtk_window_begin_move_drag(window_, static_cast<gint>(press.button), static_cast<gint>(press.x_root),
                               static_cast<gint>(press.y_root), press.time);
  } else if (action == Action::DoubleClick) {
    gchar* setting = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-titlebar-double-click", &setting, nullptr);
    const std::string what = setting ? setting : "toggle-maximize";
    g_free(setting);
    if (what == "toggle-maximize") {
      if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
      else gtk_window_maximize(window_);
    } else if (what == "minimize") {
      gtk_window_iconify(window_);
    } else if (what == "lower") {
      if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_lower(w);
    }
  }
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self) {
  static_cast<Bridge*>(self)->handle(value, sink_for(reply, value));
  return TRUE;
}

void Bridge::handle(JSCValue* value, commands::ReplySink sink) {
  using commands::Reply;
  // The page sends its message as JSON text, which keeps the arguments' keys
  // in their order; the web view's own conversion of objects does not.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  auto message = read_message(text ? text : "");
  g_free(text);
  if (!message) return sink(Reply::reject_text(message.error()));

  auto call = admit(context_.capability, message->name, message->args);
  if (!call) return sink(Reply::reject_text(call.error()));

  using Kind = PageCall::Kind;
  switch (call->kind) {
    case Kind::Command:
      dispatch_(message->name, std::move(message->args), std::move(sink));
      return;
    case Kind::SetTheme: {
      const gboolean dark = call->theme ? *call->theme == Theme::Dark : desktop_prefers_dark_;
      // Setting it reloads the whole GTK theme even when it does not change,
      // which at start holds up the calls behind it (the first state among
      // them) by tens of milliseconds; the page asks once as it starts.
      GtkSettings* settings = gtk_settings_get_default();
      gboolean now = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &now, nullptr);
      if (!now != !dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
      return sink(Reply::json(nullptr));
    }
    case Kind::IsFullscreen: {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
      const bool full = w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN);
      return sink(Reply::json(full));
    }
    case Kind::StartDragging:
      act(drag_.asked());
      return sink(Reply::json(nullptr));
    case Kind::OpenUrl: {
      struct Opening {
        std::string url;
        commands::ReplySink sink;
      };
      auto* opening = new Opening{call->url, std::move(sink)};
      g_app_info_launch_default_for_uri_async(
          opening->url.c_str(), nullptr, nullptr,
          [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Opening> o(static_cast<Opening*>(data));
            GError* error = nullptr;
            if (g_app_info_launch_default_for_uri_finish(result, &error)) return o->sink(Reply::json(nullptr));
            const std::string message =
                fmt::format("Could not open {}: {}", o->url, error ? error->message : "no reason given");
            g_clear_error(&error);
            logging::warn(LOG_TARGET, message);
            o->sink(Reply::reject_text(message));
          },
          opening);
      return;
    }
  }
}

}  // namespace shell
