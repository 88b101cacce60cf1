#pragma once
// A B-series unit's playlists: listing them and their tracks, making one,
// adding to it and taking a track out, playing from a track, deleting one.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> viroziv_playlists(Call& call);
boost::asio::awaitable<Reply> viroziv_playlist_tracks(Call& call);
boost::asio::awaitable<Reply> viroziv_new_playlist(Call& call);
boost::asio::awaitable<Reply> viroziv_add_to_playlist(Call& call);
boost::asio::awaitable<Reply> viroziv_remove_from_playlist(Call& call);
boost::asio::awaitable<Reply> viroziv_play_playlist_from(Call& call);
boost::asio::awaitable<Reply> viroziv_delete_playlist(Call& call);

}  // namespace commands
