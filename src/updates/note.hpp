#pragma once
// The note "update-attempt": "{running version} {new version}", left before
// an install so that the next start can tell whether the install took.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updates {

inline constexpr std::string_view NOTE_FILE = "update-attempt";
// Two versions and a space; anything longer is no note of ours.
inline constexpr std::size_t NOTE_CAP = 4096;

// Creates the folder and any missing parents, then replaces the note through
// a temporary file and a rename, so a reader never sees half a note.
// Fails with the system's reason.
std::expected<void, std::string> write_note(const std::filesystem::path& folder, std::string_view running,
                                            std::string_view next);

// None when the note cannot be read (usually: there is none). A note over the
// cap reads as an empty text, which judges as malformed.
std::optional<std::string> read_note(const std::filesystem::path& file);

struct NoteVerdict {
  enum class Kind {
    Malformed,  // no space in it
    NotTaken,   // this is still the old version: `version` is the one that did not install
    Updated,    // any other outcome
  };
  Kind kind = Kind::Malformed;
  std::string version;
};

// Versions compare as exact text.
NoteVerdict judge_note(std::string_view text, std::string_view running);

}  // namespace updates
