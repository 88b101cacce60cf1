#pragma once
// The window's buttons over the page: the page reaches the window's top and
// its own header is the title bar, so the desktop's window buttons (and the
// Help button) sit over the header's ends, in two transparent header bars
// split by the desktop's button layout. The page is told the width they
// cover, so it keeps that room free.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {

class WindowControls {
 public:
  // Puts `view` into the window under the buttons; the window gets an empty
  // title bar, which keeps GTK's own frame (and its resize edges) without
  // drawing a strip above the page.
  WindowControls(GtkWindow* window, WebKitWebView* view);
  ~WindowControls();
  WindowControls(const WindowControls&) = delete;
  WindowControls& operator=(const WindowControls&) = delete;

  // The bar at the header's right end, where the Help button goes.
  GtkHeaderBar* end_bar() const { return GTK_HEADER_BAR(end_); }

 private:
  static void on_layout(GObject*, GParamSpec*, gpointer self);
  static void on_allocate(GtkWidget*, GdkRectangle*, gpointer self);
  void lay_out();
  void publish();

  WebKitUserContentManager* content_;
  GtkWidget* start_;
  GtkWidget* end_;
  WebKitUserStyleSheet* sheet_ = nullptr;
  int start_width_ = -1;
  int end_width_ = -1;
  gulong layout_handler_ = 0;
};

}  // namespace shell
