#pragma once
// The main window's behaviour outside the page: fitted to its screen,
// restored to its last size and place, hidden or quit on close, and telling
// the session when it gains focus.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtk/gtk.h>

#include "shell/window_state.hpp"

namespace shell {

class WindowShell {
 public:
  struct Hooks {
    std::shared_ptr<std::atomic<bool>> keep_in_tray;
    std::function<bool()> tray_host;        // a tray shows our icon now
    std::function<void(bool gained)> focus;  // empty until the session exists
    std::function<void()> quit;              // ends the event loop
  };
  // `data` is where the window's state is kept.
  WindowShell(GtkWindow* window, std::filesystem::path data, Hooks hooks);
  ~WindowShell();
  WindowShell(const WindowShell&) = delete;
  WindowShell& operator=(const WindowShell&) = delete;

  // Before the first show: the stored size, place and state.
  void restore();
  // Cuts a window bigger than its screen's work area to fit it, once it is
  // first shown.
  void fit_to_screen();
  // Stores the window's state, then ends the program.
  void quit();
  void store();

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_active(GObject*, GParamSpec*, gpointer self);
  void fit_before_showing();
  void fit_shown();
  void hide_when_out_of_fullscreen();
  bool fullscreen() const;

  GtkWindow* window_;
  std::filesystem::path data_;
  Hooks hooks_;
  WindowState state_;
  guint hide_timer_ = 0;
  gulong fit_handler_ = 0;
  int hide_checks_ = 0;
};

}  // namespace shell
