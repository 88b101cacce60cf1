#pragma once
// What a library search looks for, as the page names it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace helix::client {

enum class SearchKind : std::uint8_t { artists, albums, tracks };

// The page's JSON word for each kind, in the order of SearchKind; matched
// exactly, case included.
inline constexpr std::array<std::string_view, 3> SEARCH_KIND_WORDS{"artists", "albums", "tracks"};

// For the command decoder: the reason `v` is no search kind, or nothing when it is.
std::optional<std::string> decode_value(const json::Value& v, SearchKind& out);

}  // namespace helix::client
