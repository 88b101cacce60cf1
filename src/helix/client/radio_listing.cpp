/*
 * Turns reply bytes into radio items, strictly for browsing and leniently for opening an entry.
 */
#include "helix/client/radio_listing.hpp"

#include "helix/client/reply.hpp"

namespace helix::client {

std::expected<std::vector<model::RadioItem>, HelixError> radio_listing(std::string_view bytes) {
  auto value = parse_json_array(bytes);
  if (!value) return std::unexpected(std::move(value.error()));
  return model::radio_items_from_json(*value);
}

std::optional<std::vector<model::RadioItem>> new_listing(std::string_view bytes) {
  auto value = parse_json(bytes);
  // The parse result is tested first, since is_array() and empty() need a value to look at.
  if (!value || !value->is_array() || value->empty()) return std::nullopt;
  return model::radio_items_from_json(*value);
}

}  // namespace helix::client
