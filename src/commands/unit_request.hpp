#pragma once
// The unit request most commands end with: a path sent to the connected unit
// under the command time-out and the shared reply cap, its body not needed.
#include <string>

#include <boost/asio/awaitable.hpp>

#include "commands/call.hpp"
#include "helix/client/retry.hpp"

namespace commands {

boost::asio::awaitable<Reply> send(const Unit& unit, std::string path,
                                   helix::client::Retry retry = helix::client::Retry::OnNoAnswer);

// A cover picture from the connected unit under the cover time-out and cap:
// the body's bytes exactly as they came, whatever their type.
boost::asio::awaitable<Reply> picture(const Unit& unit, std::string path);

}  // namespace commands
