#pragma once
// The page's header stands in for a title bar: the window's buttons sit over
// its ends, and a press on its empty space acts as a press on a title bar
// does. GTK-free, so the rules can be checked on their own.
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// The desktop's button layout ("icon:minimize,maximize,close") split into
// the layouts of the two ends: "icon:" and ":minimize,maximize,close". An
// end with no buttons is empty. A layout without ":" puts everything at the
// start, as GTK reads it.
struct ButtonEnds {
  std::string start;
  std::string end;
  bool operator==(const ButtonEnds&) const = default;
};
ButtonEnds split_button_layout(std::string_view layout);

// The style sheet that tells the page how much of its header's width the
// buttons cover at each end, in CSS pixels.
std::string inset_style(int start, int end);

// A press in the page's header. The page asks for a window drag after the
// press has reached it; the window then moves once the pointer has gone
// further than the drag threshold with the button held, so that a click, and
// the second press of a double click, never hand the pointer to the window
// manager. The second press of a double click asks for the title bar's
// double-click action instead.
class TitleDrag {
 public:
  enum class Action { None, Move, DoubleClick };
  struct Press {
    unsigned button = 0;
    double x_root = 0;
    double y_root = 0;
    std::uint32_t time = 0;  // of the latest event, for the pointer's hand-over
  };

  explicit TitleDrag(double threshold) : threshold_(threshold) {}

  // GDK's button press, and the extra event that follows it for the second
  // (clicks 2) or third (clicks 3) press in a row.
  void pressed(unsigned button, double x_root, double y_root, std::uint32_t time);
  void counted(unsigned button, int clicks);
  void released(unsigned button);
  Action moved(double x_root, double y_root, std::uint32_t time);
  // The page's start_dragging, about the latest press.
  Action asked();

  const Press& press() const { return press_; }

 private:
  double threshold_;
  Press press_;
  bool held_ = false;
  bool armed_ = false;    // the page asked; waiting for the pointer to go far enough
  bool far_ = false;      // the pointer has gone past the threshold
  int clicks_ = 0;
};

}  // namespace shell
