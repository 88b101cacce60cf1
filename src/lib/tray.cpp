/*
 * Draws the tray picture to disk, builds a menu from a fixed table and hands both to an
 * AppIndicator. A click travels from the widget's "activate" signal, by way of the id stored on
 * that widget, to the chosen_ callback. Text updates are posted to the main thread, where GTK must
 * be used, and hold only a weak reference until they run.
 */
#include "lib/tray.hpp"

#include <array>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "lib/main_thread.hpp"
#include "shell/icon.hpp"

namespace shell {

namespace {

constexpr const char* TRAY_ID = "helix";
// Serves as both the file's base name and the name the indicator looks up in the folder, so the
// two have to agree.
constexpr const char* ICON_NAME = "dorvane-tray";
constexpr int TRAY_ICON_SIZE = 44;

struct Item {
  const char* id;  // null for a separator
  const char* text;
};
// The ids are what the chosen callback receives, so its receiver must know the same strings. "now"
// is only a line of text that set_now_text() replaces later.
constexpr std::array<Item, 8> MENU{{
    {"now", "Looking for a Viroziv\u2026"},
    {nullptr, nullptr},
    {"play", "Play / Stop"},
    {"next", "Next"},
    {"back", "Back"},
    {nullptr, nullptr},
    {"show", "Show Dorvane"},
    {"quit", "Quit"},
}};

// The picture is our own window icon at the tray's size, written beside the
// cache through a temporary file so a host never reads half of it.
std::expected<std::filesystem::path, std::string> write_icon(const std::filesystem::path& cache) {
  const auto folder = cache / "tray";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());
  auto rgba = window_icon_rgba();
  // The pixbuf borrows these bytes without copying them, so rgba has to outlive it. Scaling makes
  // a separate copy, after which the borrowed one can go.
  GdkPixbuf* small = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, ICON_SIZE, ICON_SIZE,
                                              ICON_SIZE * 4, nullptr, nullptr);
  GdkPixbuf* icon = gdk_pixbuf_scale_simple(small, TRAY_ICON_SIZE, TRAY_ICON_SIZE, GDK_INTERP_BILINEAR);
  g_object_unref(small);
  const auto file = folder / (std::string(ICON_NAME) + ".png");
  // Kept in the same folder as the final file, so the rename stays within one file system and
  // replaces an older icon in one step.
  const auto temporary = folder / (std::string(ICON_NAME) + ".png.tmp");
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save(icon, temporary.c_str(), "png", &error, nullptr);
  g_object_unref(icon);
  if (!saved) {
    std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    return std::unexpected("cannot write the tray icon: " + why);
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) return std::unexpected("cannot write the tray icon: " + ec.message());
  // The folder is returned rather than the file, because the indicator takes a search path and an
  // icon name.
  return folder;
}

}  // namespace

std::expected<std::shared_ptr<TrayIcon>, std::string> TrayIcon::create(const std::filesystem::path& cache,
                                                                          Chosen chosen) {
  auto folder = write_icon(cache);
  if (!folder) return std::unexpected(folder.error());
  // The constructor is private, which rules out make_shared. Shared ownership is required, since
  // the setters call weak_from_this().
  std::shared_ptr<TrayIcon> tray(new TrayIcon());
  tray->chosen_ = std::move(chosen);

  GtkWidget* menu = gtk_menu_new();
  for (const auto& item : MENU) {
    GtkWidget* widget = item.id ? gtk_menu_item_new_with_label(item.text) : gtk_separator_menu_item_new();
    if (item.id) {
      // The ids are string literals, so the widget can keep the bare pointer and has nothing to
      // free.
      g_object_set_data(G_OBJECT(widget), "tray-id", const_cast<char*>(item.id));
      g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer self) {
                         auto* t = static_cast<TrayIcon*>(self);
                         const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "tray-id"));
                         if (t->chosen_ && id) t->chosen_(id);
                       }),
                       tray.get());
    }
    // The null test must come first, as a separator has no id and a string_view cannot be made
    // from null.
    if (item.id && std::string_view(item.id) == "now") {
      gtk_widget_set_sensitive(widget, FALSE);
      tray->now_ = widget;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);

  tray->indicator_ = app_indicator_new_with_path(TRAY_ID, ICON_NAME, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                 folder->c_str());
  if (!tray->indicator_) {
    // A new menu has only a floating reference. Sinking it and then dropping it destroys the menu,
    // which no indicator has taken over.
    g_object_ref_sink(menu);
    g_object_unref(menu);
    return std::unexpected("the tray icon could not be made");
  }
  // With no tray host the library falls back to an old-style status icon,
  // which crashes in this version when the host is missing at start; the
  // program does without a tray then (closing the window quits).
  APP_INDICATOR_GET_CLASS(tray->indicator_)->fallback = nullptr;
  // These pointers belong to the class, not the object, so the change reaches other indicators in
  // this process too.
  APP_INDICATOR_GET_CLASS(tray->indicator_)->unfallback = nullptr;
  app_indicator_set_menu(tray->indicator_, GTK_MENU(menu));
  // The StatusNotifier item has no tooltip of its own here; its title is
  // what hosts show on hover.
  app_indicator_set_title(tray->indicator_, "Dorvane");
  // An indicator starts out passive, which hosts hide, so it is made active once its menu and
  // title are in place.
  app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

TrayIcon::~TrayIcon() {
  if (indicator_) g_object_unref(indicator_);
}

void TrayIcon::set_now_text(const std::string& text) {
  // The text is copied into the closure. If the icon is gone by the time it runs, the lock fails
  // and nothing is touched.
  on_main_thread([weak = weak_from_this(), text] {
    if (auto self = weak.lock()) gtk_menu_item_set_label(GTK_MENU_ITEM(self->now_), text.c_str());
  });
}

void TrayIcon::set_tooltip(const std::string& text) {
  on_main_thread([weak = weak_from_this(), text] {
    if (auto self = weak.lock()) app_indicator_set_title(self->indicator_, text.c_str());
  });
}

bool TrayIcon::has_host() const {
  // g_object_get writes a full gboolean, which is wider than bool.
  gboolean connected = FALSE;
  g_object_get(indicator_, "connected", &connected, nullptr);
  return connected;
}

}  // namespace shell
