#pragma once
// Pictures from the web for the page, loaded only from public addresses.
#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"

namespace commands {

boost::asio::awaitable<Reply> web_image(Call& call);

}  // namespace commands
