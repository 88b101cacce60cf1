#include "lib/window_controls.hpp"

#include <string>

#include "shell/title_bar.hpp"

namespace shell {

namespace {

constexpr const char* BAR_CLASS = "dorvane-window-buttons";
// As tall as the page's header, so the buttons sit on its middle line. Each
// button stands on a disc of the theme's own background: unseen over the
// page, it keeps the buttons legible over the visualiser's black stage.
constexpr const char* BAR_STYLE =
    "headerbar.dorvane-window-buttons { background: none; border: none; box-shadow: none;"
    " min-height: 48px; padding: 0 8px; margin: 0; }"
    "headerbar.dorvane-window-buttons button.titlebutton:not(:hover):not(:active) {"
    " background-color: alpha(@theme_bg_color, 0.6); }";

GtkWidget* new_bar(GtkAlign side) {
  GtkWidget* bar = gtk_header_bar_new();
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  // No title: the bar is only as wide as its buttons.
  GtkWidget* no_title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), no_title);
  gtk_widget_set_halign(bar, side);
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), BAR_CLASS);
  return bar;
}

int covered(GtkWidget* bar) { return gtk_widget_get_visible(bar) ? gtk_widget_get_allocated_width(bar) : 0; }

// Whether the bar shows anything besides its empty title: the desktop's
// layout may name only buttons this window has not (an application menu).
bool has_buttons(GtkWidget* bar) {
  struct Look {
    GtkWidget* title;
    bool found = false;
  } look{gtk_header_bar_get_custom_title(GTK_HEADER_BAR(bar))};
  gtk_container_forall(GTK_CONTAINER(bar), +[](GtkWidget* child, gpointer data) {
    auto* look = static_cast<Look*>(data);
    if (child != look->title) look->found = true;
  }, &look);
  return look.found;
}

}  // namespace

WindowControls::WindowControls(GtkWindow* window, WebKitWebView* view)
    : content_(webkit_web_view_get_user_content_manager(view)),
      start_(new_bar(GTK_ALIGN_START)),
      end_(new_bar(GTK_ALIGN_END)) {
  static GtkCssProvider* style = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, BAR_STYLE, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider;
  }();
  (void)style;

  GtkWidget* no_strip = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(no_strip, TRUE);
  gtk_window_set_titlebar(window, no_strip);

  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), start_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), end_);
  gtk_container_add(GTK_CONTAINER(window), overlay);

  g_signal_connect(start_, "size-allocate", G_CALLBACK(on_allocate), this);
  g_signal_connect(end_, "size-allocate", G_CALLBACK(on_allocate), this);
  layout_handler_ =
      g_signal_connect(gtk_settings_get_default(), "notify::gtk-decoration-layout", G_CALLBACK(on_layout), this);
  lay_out();
  publish();
}

WindowControls::~WindowControls() {
  if (layout_handler_) g_signal_handler_disconnect(gtk_settings_get_default(), layout_handler_);
  if (sheet_) webkit_user_style_sheet_unref(sheet_);
}

void WindowControls::on_layout(GObject*, GParamSpec*, gpointer self) { static_cast<WindowControls*>(self)->lay_out(); }

void WindowControls::on_allocate(GtkWidget*, GdkRectangle*, gpointer self) {
  static_cast<WindowControls*>(self)->publish();
}

// Each bar shows its own end of the desktop's layout; the right one also
// holds the Help button, so it stays even when every window button is on
// the left.
void WindowControls::lay_out() {
  gchar* layout = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &layout, nullptr);
  const ButtonEnds ends = split_button_layout(layout ? layout : "");
  g_free(layout);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(start_), ends.start.empty() ? ":" : ends.start.c_str());
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(end_), ends.end.empty() ? ":" : ends.end.c_str());
  const bool start = !ends.start.empty() && has_buttons(start_);
  gtk_widget_set_no_show_all(start_, !start);
  gtk_widget_set_visible(start_, start);
  gtk_widget_queue_resize(end_);
  publish();
}

void WindowControls::publish() {
  const int start = covered(start_), end = covered(end_);
  if (start == start_width_ && end == end_width_) return;
  start_width_ = start;
  end_width_ = end;
  if (sheet_) {
    webkit_user_content_manager_remove_style_sheet(content_, sheet_);
    webkit_user_style_sheet_unref(sheet_);
  }
  const std::string css = inset_style(start, end);
  sheet_ = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content_, sheet_);
}

}  // namespace shell
