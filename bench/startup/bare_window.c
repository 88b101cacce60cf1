/* The floor of a cold start: a bare WebKitGTK window that loads the same
 * entry page and ends once the page asks for the session's state, the moment
 * the program's log marks with "The interface is up.". It gives the page a
 * stand-in for the shell's bridge that only reports that ask (the page makes
 * it once its first screen is mounted, well after WebKit reports the load
 * finished: that comes as soon as the document is parsed, before the page's
 * scripts run). Prints nothing; the script times it.
 * With a second argument it stays SECONDS after loading, without the stand-in
 * (the page then runs as in a plain browser), so that its memory can be read
 * the way the program's is. With NO_COMPOSITING set it draws the way the
 * program does when GL renders in software. */
#include <stdlib.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static guint stay_seconds;

static gboolean quit(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static void changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_FINISHED) g_timeout_add_seconds(stay_seconds, quit, NULL);
}

/* The page reaches its bridge the way it reaches the shell's, through
 * window.__dorvane; posting the ask costs what the shell's own post does.
 * Nothing is answered: the window ends at the ask. */
static const char stand_in[] =
    "Object.defineProperty(window, '__dorvane', { value: Object.freeze({"
    "  invoke: (name, args) => {"
    "    const message = JSON.stringify({ name: String(name), args: args ?? {} });"
    "    if (name === 'helix_snapshot') window.webkit.messageHandlers.bare.postMessage(message);"
    "    return new Promise(() => {});"
    "  },"
    "  listen: () => () => {},"
    "}) });";

static void asked(WebKitUserContentManager *content, JSCValue *value, gpointer data) {
  (void)content;
  (void)value;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc > 2) stay_seconds = (guint)strtoul(argv[2], NULL, 10);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 980, 740);
  GtkWidget *view = webkit_web_view_new();
  if (stay_seconds == 0) {
    WebKitUserContentManager *content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    WebKitUserScript *script = webkit_user_script_new(stand_in, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_signal_connect(content, "script-message-received::bare", G_CALLBACK(asked), NULL);
    webkit_user_content_manager_register_script_message_handler(content, "bare");
  }
  if (getenv("NO_COMPOSITING"))
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  if (stay_seconds > 0) g_signal_connect(view, "load-changed", G_CALLBACK(changed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
