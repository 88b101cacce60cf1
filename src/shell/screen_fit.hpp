#pragma once
// Fitting a window that is bigger than its screen's work area, so none of it
// opens off screen. Sizes are physical pixels.
#include <optional>
#include <string>

namespace shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Fit {
  Size inner;  // the new content size
  int x = 0;   // the new outer position
  int y = 0;
  bool operator==(const Fit&) const = default;
};

inline constexpr const char* SCREEN_FIT_TARGET = "dorvane_lib::screen_fit";

// Nothing when the outer size fits the work area both ways; otherwise the
// outer size cut to the area, keeping the frame, centred in it.
std::optional<Fit> fit_window(Size outer, Size inner, Area work);

// "The window is bigger than the screen; fitting it to {w}×{h}".
std::string fit_log_line(const Fit& fit);

}  // namespace shell
