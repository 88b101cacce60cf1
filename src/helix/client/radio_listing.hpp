#pragma once
// Reading a radio directory or search reply.
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "helix/client/error.hpp"
#include "helix/model/listings.hpp"

namespace helix::client {

// A listing reply must be a JSON array; anything else is BadReply.
std::expected<std::vector<model::RadioItem>, HelixError> radio_listing(std::string_view bytes);

// What a B-series unit answers to opening an entry: a new listing only when
// it is a JSON array with at least one entry. Anything else (not JSON, not an
// array, an empty one) is no listing, and no fault either.
std::optional<std::vector<model::RadioItem>> new_listing(std::string_view bytes);

}  // namespace helix::client
