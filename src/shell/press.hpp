#pragma once
// A transport key sent from outside the page (the tray's items, the media
// keys): a task of its own, so the caller never waits for the unit.
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "helix/client/key.hpp"

namespace helix::session {
class Session;
}

namespace shell {

// Sends `key` to the connected unit on `executor` and returns at once. The
// session is woken afterwards whatever came of it; a key that could not be
// sent is logged "{Key} was not sent: {why}". Without a session, nothing.
void press(const boost::asio::any_io_executor& executor, std::shared_ptr<helix::session::Session> session,
           helix::client::Key key);

}  // namespace shell
