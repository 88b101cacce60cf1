#include "shell/icon.hpp"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

// Coverage of a pixel by a shape, from its signed distance, for soft edges.
double cover(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

}  // namespace

std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4> window_icon_rgba() {
  std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4> px{};
  constexpr double c = ICON_SIZE / 2.0;
  for (int y = 0; y < ICON_SIZE; ++y) {
    for (int x = 0; x < ICON_SIZE; ++x) {
      const double fx = x + 0.5, fy = y + 0.5;
      // A rounded square tile with a vertical teal-to-indigo gradient.
      const double qx = std::abs(fx - c) - (c - 7.0), qy = std::abs(fy - c) - (c - 7.0);
      const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
      const double tile = cover(outside + std::min(std::max(qx, qy), 0.0) - 6.0);
      const double t = fy / ICON_SIZE;
      double r = 20 + 50 * t, g = 170 - 90 * t, b = 190 + 40 * t;
      // A disc with a spindle hole: the unit's CD.
      const double d = std::hypot(fx - c, fy - c);
      const double disc = cover(d - 10.0) * (1.0 - cover(d - 2.5));
      r += (250 - r) * disc;
      g += (250 - g) * disc;
      b += (250 - b) * disc;
      const auto i = static_cast<std::size_t>((y * ICON_SIZE + x) * 4);
      px[i] = static_cast<std::uint8_t>(std::lround(r));
      px[i + 1] = static_cast<std::uint8_t>(std::lround(g));
      px[i + 2] = static_cast<std::uint8_t>(std::lround(b));
      px[i + 3] = static_cast<std::uint8_t>(std::lround(255 * tile));
    }
  }
  return px;
}

}  // namespace shell
