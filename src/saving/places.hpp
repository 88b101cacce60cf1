#pragma once
// The places the user picked in a file dialog, and the check that keeps every
// download inside them. Nothing is kept on disk: the picks last one run.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace saving {

// A path cut at its "/" separators: repeated separators count as one, "."
// parts and a trailing separator drop out, ".." stays as it is.
struct PathParts {
  bool absolute = false;
  std::vector<std::string_view> parts;

  bool operator==(const PathParts&) const = default;
};
PathParts path_parts(std::string_view path);

// The path as its parts give it back: "/a//b/./c/" becomes "/a/b/c". What a
// download writes to, so that a destination allowed as one spelling is
// written as the one file it names.
std::string normalised(std::string_view path);

class SavePlaces {
 public:
  void chose_file(std::string path);
  void chose_folder(std::string path);

  // The picked file itself, or a file at any depth inside the picked folder
  // whose every part below it is a plain name; nothing else, the folder
  // itself included. A path holding a NUL byte is refused: the system would
  // read it only up to that byte.
  bool allows(std::string_view dest) const;

  std::optional<std::string> file() const;
  std::optional<std::string> folder() const;

 private:
  // Taken file first, then folder, and never the other way round.
  mutable std::mutex file_mutex_;
  std::optional<std::string> file_;
  mutable std::mutex folder_mutex_;
  std::optional<std::string> folder_;
};

}  // namespace saving
