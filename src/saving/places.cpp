/*
 * Remembers the picked file and folder and compares destinations with them part by part, so that
 * different spellings of one path match. The work is on text alone: links are not followed and
 * ".." is not resolved. Each pick has its own mutex, and allows() holds both while it looks at the
 * folder.
 */
#include "saving/places.hpp"

namespace saving {

// The parts are views into `path`, which must outlive the result.
PathParts path_parts(std::string_view path) {
  PathParts out;
  out.absolute = path.starts_with('/');
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") out.parts.push_back(part);
    // At the last part `end` is the path's size, so this steps past it and ends the loop; an empty
    // path takes one round and yields no parts.
    at = end + 1;
  }
  return out;
}

std::string normalised(std::string_view path) {
  const PathParts p = path_parts(path);
  std::string out;
  for (const auto part : p.parts) {
    if (!out.empty() || p.absolute) out += '/';
    out += part;
  }
  // "/" has no parts, so the loop above writes nothing for it.
  if (out.empty() && p.absolute) out = "/";
  return out;
}

void SavePlaces::chose_file(std::string path) {
  std::lock_guard lock(file_mutex_);
  file_ = std::move(path);
}

void SavePlaces::chose_folder(std::string path) {
  std::lock_guard lock(folder_mutex_);
  folder_ = std::move(path);
}

std::optional<std::string> SavePlaces::file() const {
  std::lock_guard lock(file_mutex_);
  return file_;
}

std::optional<std::string> SavePlaces::folder() const {
  std::lock_guard lock(folder_mutex_);
  return folder_;
}

namespace {

bool is_file(std::string_view dest, const std::string& file) {
  return dest == file || path_parts(dest) == path_parts(file);
}

bool is_below(const PathParts& dest, const PathParts& folder) {
  if (dest.absolute != folder.absolute) return false;
  if (dest.parts.size() <= folder.parts.size()) return false;
  for (std::size_t i = 0; i < folder.parts.size(); ++i)
    if (dest.parts[i] != folder.parts[i]) return false;
  // "/a/../b" begins with the parts of "/a" but leads out of it, so a ".." after the shared parts
  // is refused.
  for (std::size_t i = folder.parts.size(); i < dest.parts.size(); ++i)
    if (dest.parts[i] == "..") return false;
  return true;
}

}  // namespace

bool SavePlaces::allows(std::string_view dest) const {
  if (dest.find('\0') != std::string_view::npos) return false;
  std::lock_guard file_lock(file_mutex_);
  if (file_ && is_file(dest, *file_)) return true;
  std::lock_guard folder_lock(folder_mutex_);
  // Dialogs answer with absolute paths; a relative one is never below them.
  return folder_ && dest.starts_with('/') && is_below(path_parts(dest), path_parts(*folder_));
}

}  // namespace saving
