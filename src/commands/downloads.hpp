#pragma once
// Copying files from a Helix's SD card to places the user picked in the
// desktop's own dialogs, and the dialogs that pick them.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> helix_choose_folder(Call& call);
boost::asio::awaitable<Reply> helix_choose_file(Call& call);
boost::asio::awaitable<Reply> helix_download(Call& call);

}  // namespace commands
