#pragma once
// Names sent to a B-series unit for a rip: the unit's library files them as
// typed, so typographic punctuation from a lookup or a paste is made plain.
#include <string>
#include <string_view>

namespace helix::client {

// Drops control characters (C0, DEL and C1), makes odd spaces plain spaces
// and typographic dashes, quotes and primes plain ASCII ones, spells the
// ellipsis as three full stops, then trims White_Space from both ends. Every
// other character, accented letters included, stays.
std::string ascii_punct(std::string_view text);

}  // namespace helix::client
