#pragma once
// The one window: a web view showing the embedded page.
#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/reply.hpp"
#include "lib/bridge.hpp"
#include "lib/window_controls.hpp"
#include "shell/context.hpp"
#include "shell/dirs.hpp"

namespace shell {

class MainWindow {
 public:
  // Under automation (WebKitWebDriver), the driver controls the view and may
  // close it.
  MainWindow(GtkApplication* app, const Context& context, const AppDirs& dirs, commands::Dispatch dispatch,
             bool automation);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows it, restores it when minimised and gives it the keyboard focus.
  void show();

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  // Where the Help button goes: over the right end of the page's header.
  GtkHeaderBar* header_bar() const { return controls_->end_bar(); }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer);
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);

  const Context& context_;
  Bridge bridge_;
  WebKitWebContext* web_context_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<WindowControls> controls_;
};

}  // namespace shell
