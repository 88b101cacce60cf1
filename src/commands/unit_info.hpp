#pragma once
// Housekeeping of a B-series unit: its information page and debug log, the
// USB drive plugged into it, and a rescan of its library disk.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> viroziv_unit_info(Call& call);
boost::asio::awaitable<Reply> viroziv_unit_log(Call& call);
boost::asio::awaitable<Reply> viroziv_usb_folder(Call& call);
boost::asio::awaitable<Reply> viroziv_usb_import(Call& call);
boost::asio::awaitable<Reply> viroziv_rescan_disk(Call& call);

}  // namespace commands
