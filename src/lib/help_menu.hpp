#pragma once
// The Help menu: the application's menu (exported on the session bus, as
// desktops that show application menus read it) and a menu button beside
// the window buttons that shows the same entries.
#include <gtk/gtk.h>

#include "shell/context.hpp"

namespace shell {

// Main thread, once the application has started.
void install_help_menu(GtkApplication* app, const Context& context, GtkHeaderBar* bar);

// The handler of one chosen entry: opens its address with the desktop's
// default handler; an id that is no entry's does nothing.
void help_chosen(const Context& context, const char* id);

}  // namespace shell
