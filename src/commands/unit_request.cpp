#include "commands/unit_request.hpp"

#include "helix/client/helix_client.hpp"

namespace commands {

boost::asio::awaitable<Reply> send(const Unit& unit, std::string path, helix::client::Retry retry) {
  co_return done(co_await unit.client.request(unit.addr, path, std::nullopt,
                                              unit.client.settings().command_timeout,
                                              helix::client::REPLY_CAP, retry));
}

}  // namespace commands
