#pragma once
// The default window icon, drawn in code so no picture file is needed.
#include <array>
#include <cstdint>

namespace shell {

inline constexpr int ICON_SIZE = 32;

// Straight (not premultiplied) RGBA, rows top to bottom.
std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4> window_icon_rgba();

}  // namespace shell
