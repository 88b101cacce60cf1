/*
 * Builds the application's window around one web view and answers what WebKit asks on the page's
 * behalf. The constructor sets up the web context with the page's own scheme, then the view and
 * its signal handlers, then the window, the bridge and the event view, and loads the start page
 * last. From then on WebKit calls the static handlers: they serve the page's files, keep
 * navigation inside the page's addresses and decide on permissions. A microphone request takes two
 * steps, since the page's own setting is read asynchronously before the answer is given.
 */
#include "lib/main_window.hpp"

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <libsoup/soup.h>

#include "lib/events.hpp"
#include "lib/gl_probe.hpp"
#include "logging/log.hpp"
#include "shell/assets.hpp"
#include "shell/icon.hpp"
#include "shell/page_calls.hpp"
#include "shell/permissions.hpp"

namespace shell {

namespace {

constexpr std::string_view LOG_TARGET = logging::APP_TARGET;

// The pixbuf does not copy the pixels, so they live on the heap and are deleted by its destroy
// callback. A row is ICON_SIZE * 4 bytes, four per RGBA pixel with no padding: a side of 32 would
// give rows of 128 bytes.
GdkPixbuf* window_icon() {
  auto* pixels = new std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4>(window_icon_rgba());
  return gdk_pixbuf_new_from_data(
      pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, ICON_SIZE, ICON_SIZE, ICON_SIZE * 4,
      [](guchar*, gpointer data) { delete static_cast<std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4>*>(data); },
      pixels);
}

// Keeps the page's stored data and its cache under separate "webview" folders. The context holds
// its own reference to the data manager, so the local one is dropped; the caller owns the returned
// context.
WebKitWebContext* make_web_context(const AppDirs& dirs, bool automation) {
  const std::string data = (dirs.data / "webview").string();
  const std::string cache = (dirs.cache / "webview").string();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitWebsiteDataManager* store = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                    "base-cache-directory", cache.c_str(), nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(store);
  g_object_unref(store);
  webkit_web_context_set_automation_allowed(context, automation);
  return context;
}

// Second step of a microphone request. It allows only a real boolean true: the type is checked
// first because conversion alone would turn a string such as "false" into true. A script that
// fails gives no value and so counts as off. The reference taken when the script was started is
// released here, after the answer.
void on_microphone_setting(GObject* view, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitPermissionRequest*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool on = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (on) {
    webkit_permission_request_allow(request);
  } else {
    logging::warn(LOG_TARGET, "The page asked for the microphone while its setting is off; refused.");
    webkit_permission_request_deny(request);
  }
  g_object_unref(request);
}

}  // namespace

// The scheme handler and the automation signal receive this object's bare address, so it must
// neither move nor be destroyed while the web context can still call them.
MainWindow::MainWindow(GtkApplication* app, const Context& context, const AppDirs& dirs,
                       commands::Dispatch dispatch, bool automation)
    : context_(context), bridge_(context, std::move(dispatch)) {
  web_context_ = make_web_context(dirs, automation);
  const std::string scheme(PAGE_SCHEME);
  webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_scheme_request, this, nullptr);
  // Secure, so the page is a secure context (storage, clipboard, microphone);
  // CORS-enabled, so its module scripts load from it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  if (automation) g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);

  // Both properties can be set only at construction, hence g_object_new rather than a plain
  // constructor call followed by setters.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                       "is-controlled-by-automation", automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Under automation the page's console is the test's only view into it.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation);
  // Compositing on a software renderer costs the web process about 110 MB
  // and draws no faster; a GPU keeps it.
  if (gl_renders_in_software())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
  // A browser's menu ("Back", "Reload") has no place in the app; text fields
  // keep theirs for cut, copy and paste.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
                     // TRUE suppresses the menu; FALSE lets WebKit show it.
                     return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
                   }),
                   nullptr);
  // The visualiser can follow the room through the microphone; nothing else
  // the page might ask for (camera, screen, location, notifications) is given.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                     logging::error(LOG_TARGET, fmt::format("The page's web process ended ({}).",
                                                            reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                                                                                                 : "out of memory"));
                   }),
                   nullptr);

  const WindowConfig& config = context.window;
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  // The title is a string view, which need not end in a null byte, so it is copied into a string
  // for GTK.
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  GdkPixbuf* icon = window_icon();
  gtk_window_set_icon(window_, icon);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);

  bridge_.attach(window_, view_);
  // The page reaches the window's top; the title stays off the window, as
  // the page shows its own heading.
  controls_ = std::make_unique<WindowControls>(window_, view_);
  if (automation) {
    // The driver ends its session by closing the view; the window goes with it.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  }
  // Events still queued when the window goes then find a null view and are logged, instead of
  // running a script in a destroyed one.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { set_event_view(nullptr); }), nullptr);
  set_event_view(view_);

  const std::string start = std::string(PAGE_ORIGIN) + "/" + std::string(config.page);
  // Loading comes last: the scheme handler must be there to serve this address, the policy handler
  // to admit it, and the bridge script to run before the page's own.
  webkit_web_view_load_uri(view_, start.c_str());
}

// Serves the first showing and later ones alike: a hidden window is shown, a minimised one
// restored, and either is then brought to the front.
void MainWindow::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  gtk_window_present(window_);
}

// Each request is finished exactly once, with an error or with a response. Whatever the reason for
// a failure, WebKit gets the "not found" code with the reason as its message.
void MainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  const Context& context = static_cast<MainWindow*>(self)->context_;
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve(context, path ? path : "");
  if (!served) {
    logging::error(LOG_TARGET, fmt::format("Could not serve {}: {}", path ? path : "", served.error()));
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The unpacked file is handed over, not copied once more.
  auto* body = new std::vector<std::uint8_t>(std::move(served->body));
  const gsize size = body->size();
  // The bytes point into the vector, which is deleted when their last reference goes. The stream
  // holds the bytes and the response holds the stream, so each unref below gives up only this
  // function's share.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, std::string(served->content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(served->content_type).c_str());
  if (served->csp) soup_message_headers_append(headers, "Content-Security-Policy", served->csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// TRUE tells WebKit the decision has been made here, FALSE leaves it to the default handling, as
// for the policy of a response. A navigation without an address is refused like an outside one,
// and a new window is refused whatever its address.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_page_address(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        // Outside links go through open_url, to the user's browser.
        logging::warn(LOG_TARGET, fmt::format("The window does not show {}.", uri ? uri : ""));
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

GtkWidget* MainWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // there is only the one window
}

// First step of a permission request. One that is not for user media leaves the ask's media fields
// at their defaults. Denial is immediate; otherwise the page's microphone setting decides later,
// and TRUE is returned at once to say that the request is being handled.
gboolean MainWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  PermissionAsk ask;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    ask.user_media = true;
    ask.audio = webkit_user_media_permission_is_for_audio_device(media);
    ask.video = webkit_user_media_permission_is_for_video_device(media);
    ask.display = webkit_user_media_permission_is_for_display_device(media);
  }
  const char* uri = webkit_web_view_get_uri(view);
  ask.page_uri = uri ? uri : "";
  if (answer(ask) == PermissionAnswer::Deny) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  const std::string script(MICROPHONE_SETTING_SCRIPT);
  // The extra reference keeps the request alive until the script's result arrives, after this
  // handler has returned. The length of -1 means the script ends at its null byte.
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, on_microphone_setting,
                                      g_object_ref(request));
  return TRUE;
}

// Hands the driver the window's existing view instead of a new one, so a test works on the very
// page the program shows.
WebKitWebView* MainWindow::on_automation_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<MainWindow*>(self)->view_;
}

void MainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  const Context& context = static_cast<MainWindow*>(self)->context_;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(context.identity.name).c_str());
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Connected for each session as it starts, so the driver's request for a view finds its handler.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
}

}  // namespace shell
