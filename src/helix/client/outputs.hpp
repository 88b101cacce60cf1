#pragma once
// Where a B-series unit plays: its own speakers or one of its active Sonos
// rooms, as its status lists them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace helix::client {

// The unit's own speakers, as shown to the user and accepted from the page.
inline constexpr std::string_view OWN_SPEAKERS = "Viroziv speakers";

struct SonosRoom {
  std::string name;
  // The 1-based position, in the unit's "sonos" list, of the first active
  // entry with this name: the number the play commands send.
  std::uint32_t id = 0;

  bool operator==(const SonosRoom&) const = default;
};

// The active rooms of a B-series status object, each name once, in the order
// in which it first occurs in "sonos". A unit lists a room once per speaker
// group, so a name may repeat; any active entry makes the room active.
std::vector<SonosRoom> sonos_rooms(const json::Value& raw);

}  // namespace helix::client
