/*
 * Makes a dialog's answer arrive exactly once: whichever of operator() and the slot's destructor
 * first swaps the atomic flag delivers, and a later one finds it set and does nothing.
 */
#include "commands/dialogs.hpp"

#include <atomic>

namespace app {

struct DialogAnswer::Slot {
  explicit Slot(std::function<void(std::optional<Place>)> d) : deliver(std::move(d)) {}
  ~Slot() {
    if (!answered.exchange(true)) deliver(std::nullopt);
  }
  std::function<void(std::optional<Place>)> deliver;
  std::atomic<bool> answered{false};
};

DialogAnswer::DialogAnswer(std::function<void(std::optional<Place>)> deliver)
    : slot_(std::make_shared<Slot>(std::move(deliver))) {}

void DialogAnswer::operator()(std::optional<Place> place) const {
  if (!slot_->answered.exchange(true)) slot_->deliver(std::move(place));
}

}  // namespace app
