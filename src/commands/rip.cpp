/*
 * Starts a rip of the disc in a B-series unit and fetches the unit's own matches for that disc.
 * Both commands need a session and a connected unit; the rip decodes its request before asking for
 * the unit, so a malformed one is never sent.
 */
#include "commands/rip.hpp"

#include "helix/client/helix_client.hpp"
#include "helix/client/reply.hpp"
#include "helix/client/rip.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::Retry;

asio::awaitable<Reply> viroziv_rip(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto rip = call.arg<helix::client::RipRequest>("rip");
  if (!rip) co_return rip.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  auto started = co_await unit->client.rip_with_names(unit->addr, std::move(*rip));
  if (!started) co_return failed(started.error());
  co_return Reply::json(started->to_json());
}

asio::awaitable<Reply> viroziv_cd_matches(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // Only a lookup, so it is repeated when no answer came.
  auto body = co_await unit->client.request_b_series(unit->addr, "getCDDB", Retry::OnNoAnswer);
  if (!body) co_return failed(body.error());
  // The page reads whatever shape the unit's lookup answered.
  co_return reply_of(helix::client::parse_json(*body));
}

}  // namespace commands
