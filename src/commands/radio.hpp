#pragma once
// Browsing, searching and playing the internet-radio directory through the
// connected unit, and the Helix's radio favourites.
#include <cstddef>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

// The longest search text, in characters, after trimming.
inline constexpr std::size_t RADIO_SEARCH_MAX = 100;

boost::asio::awaitable<Reply> helix_radio_top(Call& call);
boost::asio::awaitable<Reply> helix_radio_back(Call& call);
boost::asio::awaitable<Reply> helix_radio_open(Call& call);
boost::asio::awaitable<Reply> helix_radio_play_listed(Call& call);
boost::asio::awaitable<Reply> helix_radio_search(Call& call);
boost::asio::awaitable<Reply> helix_radio_act(Call& call);

}  // namespace commands
