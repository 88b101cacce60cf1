#include "shell/screen_fit.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace shell {

std::optional<Fit> fit_window(Size outer, Size inner, Area work) {
  if (outer.width <= work.width && outer.height <= work.height) return std::nullopt;
  const int outer_w = std::min(outer.width, work.width);
  const int outer_h = std::min(outer.height, work.height);
  const int frame_w = std::max(0, outer.width - inner.width);
  const int frame_h = std::max(0, outer.height - inner.height);
  Fit fit;
  fit.inner = {std::max(0, outer_w - frame_w), std::max(0, outer_h - frame_h)};
  // Halves round down, also for a negative spare (an area smaller than
  // nothing cannot happen, but the arithmetic stays defined).
  auto half_down = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
  fit.x = work.x + half_down(work.width - outer_w);
  fit.y = work.y + half_down(work.height - outer_h);
  return fit;
}

std::string fit_log_line(const Fit& fit) {
  return fmt::format("The window is bigger than the screen; fitting it to {}\u00d7{}", fit.inner.width,
                     fit.inner.height);
}

}  // namespace shell
