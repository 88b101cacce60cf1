/*
 * Sends one key in a detached coroutine. Nobody waits for its result, so a failure shows only in
 * the log, and both ways out of the task wake the session.
 */
#include "shell/press.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include "helix/client/helix_client.hpp"
#include "helix/session/session.hpp"
#include "logging/log.hpp"

namespace shell {

namespace {

void not_sent(helix::client::Key key, const helix::client::HelixError& error) {
  logging::warn(logging::APP_TARGET,
                fmt::format("{} was not sent: {}", helix::client::debug_form(key), error.message()));
}

boost::asio::awaitable<void> press_task(std::shared_ptr<helix::session::Session> session, helix::client::Key key) {
  auto unit = session->device();
  if (!unit) {
    session->wake();
    not_sent(key, unit.error());
    co_return;
  }
  auto sent = co_await session->client().press(*unit, key);
  // Comes before the result is looked at, so a failed send wakes the session as well.
  session->wake();
  if (!sent) not_sent(key, sent.error());
}

}  // namespace

void press(const boost::asio::any_io_executor& executor, std::shared_ptr<helix::session::Session> session,
           helix::client::Key key) {
  if (!session) return;
  // The task takes over the shared pointer, which keeps the session alive until the send has
  // ended.
  boost::asio::co_spawn(executor, press_task(std::move(session), key), boost::asio::detached);
}

}  // namespace shell
