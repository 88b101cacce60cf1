/*
 * Applies each answered browsing step to the crumbs and items together, so both describe the same
 * level.
 */
#include "helix/client/radio_trail.hpp"

#include <utility>

namespace helix::client {

void show_top(RadioTrail& trail, std::vector<model::RadioItem> listing) {
  trail.crumbs.assign(1, "Top");
  trail.items = std::move(listing);
}

void step_back(RadioTrail& trail, std::vector<model::RadioItem> listing) {
  if (trail.crumbs.size() > 1) trail.crumbs.pop_back();
  trail.items = std::move(listing);
}

void open_level(RadioTrail& trail, std::uint32_t index,
                std::optional<std::vector<model::RadioItem>> listing) {
  if (!listing) return;
  // The name must be read before the next line replaces the listing that `index` refers to.
  trail.crumbs.push_back(index < trail.items.size() ? trail.items[index].name : "Folder");
  trail.items = std::move(*listing);
}

}  // namespace helix::client
