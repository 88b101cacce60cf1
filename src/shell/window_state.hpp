#pragma once
// The main window's size, place and state, kept across runs in the data
// folder. The text form is apart from the file, so either can be checked.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view WINDOW_STATE_FILE = "window-state.json";

struct WindowState {
  int width = 0;  // the content size in logical pixels, as the window was last shown unmaximized
  int height = 0;
  std::optional<int> x;  // the outer position, where the desktop tells it
  std::optional<int> y;
  bool maximized = false;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

// {"width":…,"height":…,"x":…|null,"y":…|null,"maximized":…,"fullscreen":…}
std::string window_state_text(const WindowState& state);

// None for text that is not that object with sizes of 1 to 32767 and
// positions of at most 32767 either way; unknown keys are ignored.
std::optional<WindowState> window_state_from_text(std::string_view text);

std::optional<WindowState> load_window_state(const std::filesystem::path& folder);
// Through a temporary file and a rename, so a crash leaves the old state.
std::expected<void, std::string> save_window_state(const std::filesystem::path& folder, const WindowState& state);

}  // namespace shell
