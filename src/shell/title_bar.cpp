#include "shell/title_bar.hpp"

#include <cmath>

#include <fmt/format.h>

namespace shell {

ButtonEnds split_button_layout(std::string_view layout) {
  const auto colon = layout.find(':');
  if (colon == std::string_view::npos) return {layout.empty() ? "" : std::string(layout) + ":", {}};
  ButtonEnds ends;
  if (const auto start = layout.substr(0, colon); !start.empty()) ends.start = std::string(start) + ":";
  if (const auto end = layout.substr(colon + 1); !end.empty()) ends.end = ":" + std::string(end);
  return ends;
}

std::string inset_style(int start, int end) {
  return fmt::format(":root{{--shell-inset-start:{}px;--shell-inset-end:{}px}}", start, end);
}

void TitleDrag::pressed(unsigned button, double x_root, double y_root, std::uint32_t time) {
  press_ = {button, x_root, y_root, time};
  held_ = true;
  armed_ = far_ = false;
  clicks_ = 1;
}

void TitleDrag::counted(unsigned button, int clicks) {
  if (held_ && button == press_.button) clicks_ = clicks;
}

void TitleDrag::released(unsigned button) {
  if (button != press_.button) return;
  held_ = armed_ = false;
}

TitleDrag::Action TitleDrag::moved(double x_root, double y_root, std::uint32_t time) {
  if (!held_) return Action::None;
  press_.time = time;
  if (!far_) far_ = std::hypot(x_root - press_.x_root, y_root - press_.y_root) > threshold_;
  if (!armed_ || !far_) return Action::None;
  held_ = armed_ = false;  // the window manager has the pointer from here on
  return Action::Move;
}

TitleDrag::Action TitleDrag::asked() {
  // A quick double click may be over before the page asks about its second
  // press; a drag needs the button still held.
  if (clicks_ == 2) {
    clicks_ = 0;  // one action per double click
    return Action::DoubleClick;
  }
  if (!held_ || clicks_ != 1) return Action::None;
  if (far_) {
    held_ = false;
    return Action::Move;
  }
  armed_ = true;
  return Action::None;
}

}  // namespace shell
