#pragma once
// Ripping the CD of a B-series unit, and the unit's own lookup of the disc.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> viroziv_rip(Call& call);
boost::asio::awaitable<Reply> viroziv_cd_matches(Call& call);

}  // namespace commands
