#pragma once
// Browsing a B-series unit's library, and its radio presets.
#include <cstdint>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"
#include "helix/client/helix_client.hpp"

namespace commands {

// The radio-entry ids by which the unit is told which station to save: its
// place in the browsed listing, or in the results of the last radio search.
inline constexpr std::uint64_t LISTED_STATION_BASE = 5'100'000;
inline constexpr std::uint64_t FOUND_STATION_BASE = 5'200'000;

// A library list as the page gets it: its items, or the error.
Reply items_reply(const helix::client::ItemsResult& items);
// A listing whose one argument is the id it lists under: "{word}&id={id}".
boost::asio::awaitable<Reply> listing(Call& call, std::string_view key, std::string_view word);

boost::asio::awaitable<Reply> viroziv_search(Call& call);
boost::asio::awaitable<Reply> viroziv_artist_albums(Call& call);
boost::asio::awaitable<Reply> viroziv_album_tracks(Call& call);
boost::asio::awaitable<Reply> viroziv_presets(Call& call);
boost::asio::awaitable<Reply> viroziv_save_preset(Call& call);

}  // namespace commands
