#pragma once
// Looking the CD in a B-series unit up on MusicBrainz.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> viroziv_disc_lookup(Call& call);

}  // namespace commands
