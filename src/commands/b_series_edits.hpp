#pragma once
// A B-series unit's album covers and the edits of its library: renaming an
// item, filing an album under another artist, deleting an album or a track.
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"
#include "json/json.hpp"

namespace commands {

// Whether the unit may be asked to fetch a cover from `url`. The address
// reaches the unit as it is, inside the unit's own query, so nothing that
// would end it there (a separator, a fragment, a control byte) may be in it.
bool image_address(std::string_view url);

// Whether a B-series status reply says the unit is ripping a CD, which is no
// time to take anything off its disk.
bool ripping(const json::Value& raw);

boost::asio::awaitable<Reply> viroziv_album_art(Call& call);
boost::asio::awaitable<Reply> viroziv_set_album_art(Call& call);
boost::asio::awaitable<Reply> viroziv_rename(Call& call);
boost::asio::awaitable<Reply> viroziv_move_album(Call& call);
boost::asio::awaitable<Reply> viroziv_delete_item(Call& call);

}  // namespace commands
