/* The floor of a cold start: a bare WebKitGTK window that loads the same
 * entry page and ends once it has loaded. Prints nothing; the script times it.
 * With a second argument it stays SECONDS after loading, so that its memory
 * can be read the way the program's is. With NO_COMPOSITING set it draws the
 * way the program does when GL renders in software. */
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
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (stay_seconds == 0) gtk_main_quit();
  else g_timeout_add_seconds(stay_seconds, quit, NULL);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc > 2) stay_seconds = (guint)strtoul(argv[2], NULL, 10);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 980, 740);
  GtkWidget *view = webkit_web_view_new();
  if (getenv("NO_COMPOSITING"))
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(changed), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
