#pragma once
// The page's one way into the program: window.__dorvane.invoke carries a call
// to the shell, which refuses what the page may not call, carries out its own
// window and link operations, and hands the program's commands to the core.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/reply.hpp"
#include "shell/context.hpp"
#include "shell/title_bar.hpp"

namespace shell {

class Bridge {
 public:
  Bridge(const Context& context, commands::Dispatch dispatch);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Injects the page script and takes the page's messages. The view must not
  // have loaded a page yet, so the script runs before any of the page's own.
  void attach(GtkWindow* window, WebKitWebView* view);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
  void act(TitleDrag::Action action);
  void handle(JSCValue* value, commands::ReplySink sink);

  const Context& context_;
  commands::Dispatch dispatch_;
  GtkWindow* window_ = nullptr;
  gboolean desktop_prefers_dark_ = FALSE;
  TitleDrag drag_{0};
};

}  // namespace shell
