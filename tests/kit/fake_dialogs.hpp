#pragma once
// The desktop's file dialogs, scripted: each dialog opened takes the next
// scripted answer (a place, a cancel, or going away without answering) and
// every opening is recorded.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/dialogs.hpp"

namespace kit {

class FakeDialogs final : public app::Dialogs {
 public:
  struct Script {
    enum class Kind : unsigned char { Answer, Cancel, Drop };
    Kind kind = Kind::Cancel;
    app::Place place;
  };
  static Script path(std::string p) { return {Script::Kind::Answer, {app::Place::Kind::Path, std::move(p)}}; }
  static Script url(std::string u) { return {Script::Kind::Answer, {app::Place::Kind::Url, std::move(u)}}; }
  static Script cancel() { return {Script::Kind::Cancel, {}}; }
  static Script drop() { return {Script::Kind::Drop, {}}; }

  // Answers for the dialogs to come, in order; with none left, a cancel.
  void script(Script next);

  void pick_folder(app::DialogAnswer answer) override;
  void save_file(std::string name, app::DialogAnswer answer) override;

  // "folder" or "save NAME", in the order the dialogs opened.
  std::vector<std::string> opened() const;

 private:
  void answer(std::string what, app::DialogAnswer answer);

  mutable std::mutex mutex_;
  std::deque<Script> scripts_;
  std::vector<std::string> opened_;
};

}  // namespace kit
