/*
 * Words a found update as JSON for the page and turns update errors into sentences.
 */
#include "updates/pending.hpp"

#include "text/unicode.hpp"

namespace updates {

json::Value available_json(const Update& update) {
  json::Value v = json::Value::object();
  v["version"] = update.version;
  // Trimming serves the blank test alone; notes with content are passed on with their own white
  // space.
  if (update.notes && !text::trim_white_space(*update.notes).empty())
    v["notes"] = *update.notes;
  else
    v["notes"] = nullptr;
  return v;
}

std::string message_of(UpdateError error, std::string_view detail) {
  switch (error) {
    case UpdateError::NotConfigured:
      return "This build of Dorvane does not check for updates.";
    case UpdateError::NothingPending:
      return "There is no update waiting to be installed. Check again.";
    case UpdateError::Updater:
      break;
  }
  return "Could not check for updates: " + std::string(detail);
}

}  // namespace updates
