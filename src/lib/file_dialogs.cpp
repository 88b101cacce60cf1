#include "lib/file_dialogs.hpp"

#include <memory>

#include "lib/main_thread.hpp"

namespace shell {

namespace {

struct Open {
  app::DialogAnswer answer;
};

std::optional<app::Place> picked(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return std::nullopt;
  std::optional<app::Place> place;
  // A place with no local path (a network share, say) goes back as its URL,
  // for the command to refuse with the reason.
  if (char* path = g_file_get_path(file)) {
    place = app::Place{app::Place::Kind::Path, path};
    g_free(path);
  } else if (char* uri = g_file_get_uri(file)) {
    place = app::Place{app::Place::Kind::Url, uri};
    g_free(uri);
  }
  g_object_unref(file);
  return place;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Open> open(static_cast<Open*>(data));
  open->answer(response == GTK_RESPONSE_ACCEPT ? picked(GTK_FILE_CHOOSER(dialog)) : std::nullopt);
  g_object_unref(dialog);
}

}  // namespace

void FileDialogs::pick_folder(app::DialogAnswer answer) {
  open(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, std::move(answer));
}

void FileDialogs::save_file(std::string name, app::DialogAnswer answer) {
  open(GTK_FILE_CHOOSER_ACTION_SAVE, std::move(name), std::move(answer));
}

void FileDialogs::open(GtkFileChooserAction action, std::string name, app::DialogAnswer answer) {
  on_main_thread([parent = parent_, action, name = std::move(name), answer = std::move(answer)] {
    // No title, no starting folder, no filters: the dialog's own defaults.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, parent ? parent() : nullptr, action, nullptr, nullptr);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Open{answer});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

}  // namespace shell
