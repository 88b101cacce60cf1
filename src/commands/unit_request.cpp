/*
 * Carries a command's path to the connected unit through its client and makes a Reply of what
 * comes back, either a plain completion or the body's raw bytes.
 */
#include "commands/unit_request.hpp"

#include <cstdint>
#include <vector>

#include "helix/client/helix_client.hpp"

namespace commands {

boost::asio::awaitable<Reply> send(const Unit& unit, std::string path, helix::client::Retry retry) {
  co_return done(co_await unit.client.request(unit.addr, path, std::nullopt,
                                              unit.client.settings().command_timeout,
                                              helix::client::REPLY_CAP, retry));
}

boost::asio::awaitable<Reply> picture(const Unit& unit, std::string path) {
  auto bytes = co_await unit.client.request(unit.addr, path, std::nullopt,
                                            unit.client.settings().picture_timeout,
                                            helix::client::PICTURE_CAP, helix::client::Retry::OnNoAnswer);
  if (!bytes) co_return failed(bytes.error());
  // The body is copied byte by byte into the vector that Reply::raw takes; an empty body gives an
  // empty vector.
  co_return Reply::raw(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

}  // namespace commands
