#pragma once
// What the page asks done with a radio search result, a browsed station or a
// Helix favourite.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace helix::client {

enum class RadioAct : std::uint8_t { PlayResult, AddResult, AddBrowsed, PlayFavourite, DeleteFavourite };

// The page's JSON word for each act, in the order of RadioAct.
inline constexpr std::array<std::string_view, 5> RADIO_ACT_WORDS{
    "playResult", "addResult", "addBrowsed", "playFavourite", "deleteFavourite"};

// The Helix request word for each act, in the same order.
inline constexpr std::array<std::string_view, 5> RADIO_ACT_PATHS{
    "playResult", "addSearchResult", "addBrowseResult", "playFavourite", "deleteFavourite"};

inline std::string_view radio_act_path(RadioAct act) {
  return RADIO_ACT_PATHS[static_cast<std::size_t>(act)];
}

// For the command decoder: the reason `v` is no act, or nothing when it is.
std::optional<std::string> decode_value(const json::Value& v, RadioAct& out);

}  // namespace helix::client
