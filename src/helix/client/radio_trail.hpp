#pragma once
// What a B-series unit's radio browsing has opened so far. The unit itself
// keeps no such state that it would tell, so the client remembers it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "helix/model/listings.hpp"

namespace helix::client {

struct RadioTrail {
  // The names of the levels opened; a step to the top leaves "Top" alone.
  std::vector<std::string> crumbs;
  // The listing the last browsing step showed, for opening an entry by index.
  std::vector<model::RadioItem> items;

  bool operator==(const RadioTrail&) const = default;
};

// The changes a browsing step makes once the unit has answered it.

// Back at the directory's top.
void show_top(RadioTrail& trail, std::vector<model::RadioItem> listing);
// One level up; the top level itself is never left, and an empty trail stays
// empty.
void step_back(RadioTrail& trail, std::vector<model::RadioItem> listing);
// Entry `index` of the listing shown was opened. The level is named after
// that entry, or "Folder" when the index points past what was shown. Without
// a new listing the unit stayed where it was, and so does the trail.
void open_level(RadioTrail& trail, std::uint32_t index,
                std::optional<std::vector<model::RadioItem>> listing);

}  // namespace helix::client
