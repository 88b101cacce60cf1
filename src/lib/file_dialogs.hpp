#pragma once
// The saving commands' dialogs on the desktop: GTK's native file choosers,
// which go through the desktop's file-chooser portal where there is one.
// Opened on the main thread, whatever thread asks.
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "commands/dialogs.hpp"

namespace shell {

class FileDialogs final : public app::Dialogs {
 public:
  // `parent` gives the window the dialogs belong to (none: they stand alone);
  // it is asked on the main thread.
  explicit FileDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  void pick_folder(app::DialogAnswer answer) override;
  void save_file(std::string name, app::DialogAnswer answer) override;

 private:
  void open(GtkFileChooserAction action, std::string name, app::DialogAnswer answer);

  std::function<GtkWindow*()> parent_;
};

}  // namespace shell
