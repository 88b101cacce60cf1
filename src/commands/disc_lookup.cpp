/*
 * Finds the disc's id through the unit, asks MusicBrainz for matches and adds covers to them. A
 * failing unit request is reported as an error, while a missing id or a failed lookup gives the
 * page an empty list.
 */
#include "commands/disc_lookup.hpp"

#include "helix/client/helix_client.hpp"
#include "logging/log.hpp"
#include "musicbrainz/client.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::Retry;

asio::awaitable<Reply> viroziv_disc_lookup(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  auto status = co_await unit->client.status(unit->addr);
  if (!status) co_return failed(status.error());
  auto disc_id = musicbrainz::disc_id_from_status(status->raw);
  // The second request is made only when the status yields no id.
  if (!disc_id) {
    auto answer = co_await unit->client.request_b_series(unit->addr, "getDiscid", Retry::OnNoAnswer);
    if (!answer) co_return failed(answer.error());
    disc_id = musicbrainz::disc_id_from_answer(*answer);
  }
  const json::Value none = json::Value::array();
  // Without a usable id or an HTTP client there is nothing to ask, which counts as no matches.
  if (!musicbrainz::is_disc_id(*disc_id) || !call.context().outside) co_return Reply::json(none);

  const auto& context = call.context();
  auto client = musicbrainz::client(*context.outside,
                                    context.musicbrainz ? *context.musicbrainz : musicbrainz::Settings{});
  auto matches = co_await client.lookup(*disc_id);
  if (!matches) {
    logging::warn(LOG_TARGET, "Looking the disc up on MusicBrainz failed: " + matches.error().text());
    co_return Reply::json(none);
  }
  // One cover check after the other, so a lookup asks the archive gently.
  for (auto& match : *matches) {
    // cover first holds a release id. Taking it out leaves a match with an unusable id without a
    // cover.
    auto release = std::exchange(match.cover, std::nullopt);
    if (release && musicbrainz::is_release_id(*release))
      match.cover = co_await client.front_cover(std::move(*release));
  }
  co_return Reply::json(musicbrainz::to_json(*matches));
}

}  // namespace commands
