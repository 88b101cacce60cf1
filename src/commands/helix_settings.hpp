#pragma once
// A Helix's own features: its generic settings, the CD's tracks and the SD
// card, and pictures fetched from a unit of either family.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> helix_settings(Call& call);
boost::asio::awaitable<Reply> helix_set_setting(Call& call);
boost::asio::awaitable<Reply> helix_tracks(Call& call);
boost::asio::awaitable<Reply> helix_play_track(Call& call);
boost::asio::awaitable<Reply> helix_files(Call& call);
boost::asio::awaitable<Reply> helix_play_file(Call& call);
boost::asio::awaitable<Reply> helix_art(Call& call);

}  // namespace commands
