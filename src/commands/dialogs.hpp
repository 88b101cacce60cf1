#pragma once
// The desktop's file dialogs as the saving commands see them. A dialog runs
// in the shell and answers once through its callback; the command's task
// waits for that answer without holding a thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

// What the user picked: a local path, or a URL when the dialog gave one.
struct Place {
  enum class Kind : unsigned char { Path, Url };
  Kind kind = Kind::Path;
  std::string text;

  bool operator==(const Place&) const = default;
};

// The one answer of one dialog: none is a cancel. Copies share the answer;
// once the last copy goes unanswered, that too counts as a cancel, so a
// dialog torn down without answering never leaves its command waiting.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::function<void(std::optional<Place>)> deliver);
  // Only the first call counts.
  void operator()(std::optional<Place> place) const;

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A folder picker with the dialog's defaults.
  virtual void pick_folder(DialogAnswer answer) = 0;
  // A save dialog proposing `name`, with the dialog's defaults otherwise.
  virtual void save_file(std::string name, DialogAnswer answer) = 0;
};

}  // namespace app
