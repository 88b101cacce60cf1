#pragma once
// What a B-series unit's radio browsing has opened so far. The unit itself
// keeps no such state that it would tell, so the client remembers it.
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

}  // namespace helix::client
