/*
 * Builds one Help menu model and shows it in the application's menu bar and, given a header bar,
 * on a button there. The entries share one action and differ in the id they pass as its parameter;
 * the action's handler looks up that id's address and launches it.
 */
#include "lib/help_menu.hpp"

#include <string>

#include <fmt/format.h>

#include "logging/log.hpp"
#include "shell/help_menu.hpp"

namespace shell {

namespace {

// Action names cannot hold the ids' colons, so one action takes the id.
constexpr const char* HELP_ACTION = "help";

}  // namespace

void help_chosen(const Context& context, const char* id) {
  const auto address = help_address(context, id ? id : "");
  if (!address) return;
  const std::string url(*address);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    logging::warn(logging::APP_TARGET,
                  fmt::format("Could not open {}: {}", url, error ? error->message : "no handler"));
    g_clear_error(&error);
  }
}

// The signal handler keeps the context's address, not a copy, so the context must outlive the
// action.
void install_help_menu(GtkApplication* app, const Context& context, GtkHeaderBar* bar) {
  GSimpleAction* action = g_simple_action_new(HELP_ACTION, G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* id, gpointer data) {
                     help_chosen(*static_cast<const Context*>(data), g_variant_get_string(id, nullptr));
                   }),
                   const_cast<Context*>(&context));
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
  g_object_unref(action);

  // Two sections: a separator before the privacy entry and none before the
  // first.
  GMenu* help = g_menu_new();
  GMenu* section = g_menu_new();
  for (std::size_t i = 0; i < HELP_ENTRIES.size(); ++i) {
    // The finished section is appended and a fresh one begun before this entry is added: with an
    // index of 2, entries 0 and 1 stay in the first section and entry 2 opens the second.
    if (i == HELP_SECOND_SECTION) {
      g_menu_append_section(help, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    }
    const std::string text(HELP_ENTRIES[i].text), id(HELP_ENTRIES[i].id);
    GMenuItem* item = g_menu_item_new(text.c_str(), nullptr);
    // The "app." prefix stands for the application's action map, so the rest must match
    // HELP_ACTION. The item takes over the new variant's floating reference.
    g_menu_item_set_action_and_target_value(item, "app.help", g_variant_new_string(id.c_str()));
    g_menu_append_item(section, item);
    g_object_unref(item);
  }
  g_menu_append_section(help, nullptr, G_MENU_MODEL(section));
  g_object_unref(section);

  GMenu* bar_menu = g_menu_new();
  g_menu_append_submenu(bar_menu, "Help", G_MENU_MODEL(help));
  gtk_application_set_menubar(app, G_MENU_MODEL(bar_menu));
  g_object_unref(bar_menu);

  if (bar) {
    GtkWidget* button = gtk_menu_button_new();
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(help));
    gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_icon_name("help-browser-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_widget_set_tooltip_text(button, "Help");
    // Drawn as the window buttons beside it are: no frame over the page.
    gtk_style_context_add_class(gtk_widget_get_style_context(button), "titlebutton");
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_header_bar_pack_end(bar, button);
  }
  // The menu bar and the button hold references of their own; this one is dropped last because the
  // button still needed the model above.
  g_object_unref(help);
}

}  // namespace shell
