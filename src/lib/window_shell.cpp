#include "lib/window_shell.hpp"

#include <algorithm>
#include <optional>

#include "logging/log.hpp"
#include "shell/screen_fit.hpp"
#include "shell/window_rules.hpp"

namespace shell {

WindowShell::WindowShell(GtkWindow* window, std::filesystem::path data, Hooks hooks)
    : window_(window), data_(std::move(data)), hooks_(std::move(hooks)) {
  gtk_window_get_default_size(window_, &state_.width, &state_.height);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(on_active), this);
  // A driven window is destroyed by its driver; nothing here may touch it after.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<WindowShell*>(data);
                     if (self->hide_timer_) g_source_remove(self->hide_timer_);
                     self->hide_timer_ = 0;
                     self->fit_handler_ = 0;
                     g_signal_handlers_disconnect_by_data(self->window_, self);
                     self->window_ = nullptr;
                   }),
                   this);
}

WindowShell::~WindowShell() {
  // The timer and the signal handlers carry a bare `this`, so both have to be gone before the
  // object is.
  if (hide_timer_) g_source_remove(hide_timer_);
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
}

void WindowShell::restore() {
  auto saved = load_window_state(data_);
  if (!saved) return;
  // Copied before the window is touched: a saved maximized or fullscreen flag makes on_configure
  // leave the saved normal size alone until on_state reports otherwise.
  state_ = *saved;
  gtk_window_set_default_size(window_, saved->width, saved->height);
  // The position is used only when both coordinates were saved; otherwise placement is left to the
  // desktop.
  if (saved->x && saved->y) gtk_window_move(window_, *saved->x, *saved->y);
  if (saved->maximized) gtk_window_maximize(window_);
  if (saved->fullscreen) gtk_window_fullscreen(window_);
}

namespace {

struct Screen {
  Area work;  // physical pixels
  int scale = 1;
};

std::optional<Screen> screen_of(GtkWidget* widget) {
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (!gdk_window || !display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return Screen{{area.x * scale, area.y * scale, area.width * scale, area.height * scale}, scale};
}

}  // namespace

// Twice: before the window shows, by the frame GTK draws round the page
// itself, so the window opens fitted and centred; and once it shows, by the
// whole frame, a window manager's too, which only then is known.
void WindowShell::fit_to_screen() {
  if (!window_ || fit_handler_) return;
  fit_before_showing();
  fit_handler_ = g_signal_connect_after(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                                          auto* self = static_cast<WindowShell*>(data);
                                          g_signal_handler_disconnect(self->window_, self->fit_handler_);
                                          self->fit_handler_ = 0;
                                          self->fit_shown();
                                          return FALSE;
                                        }),
                                        this);
}

void WindowShell::fit_before_showing() {
  GtkWidget* widget = GTK_WIDGET(window_);
  gtk_widget_realize(widget);
  const auto screen = screen_of(widget);
  if (!screen) return;
  const int scale = screen->scale;
  // The page fills the window inside GTK's frame, the same on every side.
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  const Size inner{width * scale, height * scale};
  const Size outer{gdk_window_get_width(gdk_window) * scale, gdk_window_get_height(gdk_window) * scale};
  const auto fit = fit_window(outer, inner, screen->work);
  if (!fit) return;
  logging::info(SCREEN_FIT_TARGET, fit_log_line(*fit));
  gtk_window_resize(window_, std::max(1, fit->inner.width / scale), std::max(1, fit->inner.height / scale));
  // A window not yet shown is placed by the page's corner, inside the frame.
  gtk_window_move(window_, (fit->x + (outer.width - inner.width) / 2) / scale,
                  (fit->y + (outer.height - inner.height) / 2) / scale);
}

void WindowShell::fit_shown() {
  GtkWidget* widget = GTK_WIDGET(window_);
  GtkWidget* page = gtk_bin_get_child(GTK_BIN(window_));
  const auto screen = screen_of(widget);
  if (!screen || !page) return;
  const int scale = screen->scale;
  // Outer: the whole window with its frame; inner: the page's share of it.
  GdkRectangle frame;
  gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
  const Size outer{frame.width * scale, frame.height * scale};
  const Size inner{gtk_widget_get_allocated_width(page) * scale, gtk_widget_get_allocated_height(page) * scale};
  const auto fit = fit_window(outer, inner, screen->work);
  if (!fit) return;
  logging::info(SCREEN_FIT_TARGET, fit_log_line(*fit));
  // GTK's own size of the window may count more than the page (its frame
  // does not count, a title bar would): the page's share changes by the fit.
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_resize(window_, std::max(1, width + (fit->inner.width - inner.width) / scale),
                    std::max(1, height + (fit->inner.height - inner.height) / scale));
  // A shown window is placed by a corner GTK reports, which may lie inside
  // the frame: the fit places the frame's corner.
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_move(window_, fit->x / scale + (x - frame.x), fit->y / scale + (y - frame.y));
}

void WindowShell::store() {
  // A failed save is only logged, so it never keeps the window from hiding or the program from
  // quitting.
  if (auto saved = save_window_state(data_, state_); !saved)
    logging::warn(logging::APP_TARGET, "Could not keep the window's size: " + saved.error());
}

void WindowShell::quit() {
  // Saved first, because the hook may end the event loop.
  store();
  if (hooks_.quit) hooks_.quit();
}

// Asks the GDK window for its present state instead of reading state_. A window that is destroyed
// or not yet realized counts as not full screen.
bool WindowShell::fullscreen() const {
  if (!window_) return false;
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
  return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN);
}

gboolean WindowShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowShell*>(data);
  const bool keep = self->hooks_.keep_in_tray && self->hooks_.keep_in_tray->load();
  // Asked anew at each close, since a tray host can come or go while the program runs.
  const bool host = self->hooks_.tray_host && self->hooks_.tray_host();
  switch (on_close(keep, host, self->fullscreen())) {
    case CloseAction::Quit:
      self->quit();
      break;
    case CloseAction::Hide:
      self->store();
      gtk_widget_hide(GTK_WIDGET(self->window_));
      break;
    case CloseAction::LeaveFullscreenThenHide:
      gtk_window_unfullscreen(self->window_);
      // Nothing is stored yet on this path; the timer does it later, when on_state has had time to
      // clear the fullscreen flag.
      self->hide_when_out_of_fullscreen();
      break;
  }
  return TRUE;  // the window itself stays for the program's life
}

// Hiding a window that is still leaving full screen leaves the desktop in a
// muddle, so it waits for the window to be out and for the animation after.
void WindowShell::hide_when_out_of_fullscreen() {
  // A second close during the wait joins the one already running instead of starting another
  // timer.
  if (hide_timer_) return;
  hide_checks_ = 0;
  hide_timer_ = g_timeout_add(HIDE_CHECK_EVERY_MS, +[](gpointer data) -> gboolean {
    auto* self = static_cast<WindowShell*>(data);
    ++self->hide_checks_;
    // Polls until full screen has ended or HIDE_CHECKS polls are used up, and goes on to hide in
    // either case. If the third poll finds it ended, the window hides after three check intervals
    // plus HIDE_AFTER_MS.
    if (self->fullscreen() && self->hide_checks_ < HIDE_CHECKS) return G_SOURCE_CONTINUE;
    // The new id replaces that of the timer now ending, so the destructor and the destroy handler
    // can cancel whichever stage is pending.
    self->hide_timer_ = g_timeout_add(HIDE_AFTER_MS, +[](gpointer data) -> gboolean {
      auto* self = static_cast<WindowShell*>(data);
      // Returning G_SOURCE_REMOVE ends this source, so its id must be forgotten before anyone
      // tries to remove it again.
      self->hide_timer_ = 0;
      self->store();
      gtk_widget_hide(GTK_WIDGET(self->window_));
      return G_SOURCE_REMOVE;
    }, self);
    return G_SOURCE_REMOVE;
  }, this);
}

gboolean WindowShell::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowShell*>(data);
  // Only a window in its normal state shows the size to come back to.
  if (!self->state_.maximized && !self->state_.fullscreen) {
    gtk_window_get_size(self->window_, &self->state_.width, &self->state_.height);
    int x = 0, y = 0;
    gtk_window_get_position(self->window_, &x, &y);
    self->state_.x = x;
    self->state_.y = y;
  }
  // FALSE lets GTK's own handling of the event go on; TRUE would stop it.
  return FALSE;
}

// The event carries the whole new state, not just the difference, so both flags can be set afresh
// each time. They also decide whether on_configure records sizes.
gboolean WindowShell::on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<WindowShell*>(data);
  // A hidden or minimised window is never stored as such: the next run
  // always opens on screen.
  self->state_.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  self->state_.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

// The notification carries no value, so the hook is given the state read from the window at this
// moment.
void WindowShell::on_active(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<WindowShell*>(data);
  if (self->hooks_.focus) self->hooks_.focus(gtk_window_is_active(self->window_));
}

}  // namespace shell
