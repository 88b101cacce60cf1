/* A bare WebKitGTK window showing the program's page in the state the
 * program shows it: a small stand-in for the shell's bridge answers the
 * page's first snapshot with the one given and refuses every other command.
 * Stays open SECONDS, then ends. With NO_COMPOSITING set it draws the way the
 * program does when GL renders in software. With PREFS set (a JSON text) the
 * page starts with those stored preferences.
 * Usage: bare_player URL SNAPSHOT_JSON SECONDS */
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean quit(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  if (argc < 4) return 2;
  gtk_init(&argc, &argv);
  const char *prefs = getenv("PREFS");
  gchar *store = g_strdup(prefs && *prefs ? prefs : "");
  gchar *quoted = g_strescape(store, NULL);
  gchar *script = g_strdup_printf(
      "(() => { const snapshot = %s; const prefs = \"%s\";"
      " if (prefs) localStorage.setItem('helix-prefs', prefs);"
      " const bridge = {"
      "  invoke(name) { return name === 'helix_snapshot' ? Promise.resolve(structuredClone(snapshot))"
      "                 : name === 'helix_history' ? Promise.resolve([])"
      "                 : Promise.reject('Command ' + name + ' not found') },"
      "  listen() {} };"
      " Object.defineProperty(window, '__dorvane', { value: Object.freeze(bridge) }) })()",
      argv[2], quoted);
  g_free(quoted);
  g_free(store);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  WebKitUserScript *user = webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, user);
  webkit_user_script_unref(user);
  g_free(script);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 980, 740);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  if (getenv("NO_COMPOSITING"))
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  g_timeout_add_seconds((guint)strtoul(argv[3], NULL, 10), quit, NULL);
  gtk_main();
  return 0;
}
