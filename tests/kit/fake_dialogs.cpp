/*
 * Stands in for the desktop's dialogs: both kinds of opening go through one private answer method,
 * which logs the opening, takes the next script and calls back at once on the caller's thread.
 */
#include "kit/fake_dialogs.hpp"

namespace kit {

void FakeDialogs::script(Script next) {
  std::lock_guard lock(mutex_);
  scripts_.push_back(std::move(next));
}

void FakeDialogs::pick_folder(app::DialogAnswer answer) { this->answer("folder", std::move(answer)); }

void FakeDialogs::save_file(std::string name, app::DialogAnswer answer) {
  this->answer("save " + name, std::move(answer));
}

std::vector<std::string> FakeDialogs::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void FakeDialogs::answer(std::string what, app::DialogAnswer answer) {
  // A default Script is a cancel, which is what an empty queue falls back to.
  Script next;
  {
    // The lock ends before the callback runs, so the callback may open another dialog or add a
    // script without deadlocking on the mutex.
    std::lock_guard lock(mutex_);
    opened_.push_back(std::move(what));
    if (!scripts_.empty()) {
      next = std::move(scripts_.front());
      scripts_.pop_front();
    }
  }
  switch (next.kind) {
    case Script::Kind::Answer: answer(next.place); break;
    case Script::Kind::Cancel: answer(std::nullopt); break;
    case Script::Kind::Drop: break;  // the answer goes out of scope unanswered
  }
}

}  // namespace kit
