/*
 * Turns seek, shuffle, play and queue commands into requests to the unit, once session, arguments
 * and unit are resolved. The retry rule follows what a repeat would do. A seek or a shuffle
 * setting names the wanted end state, so it may be sent again after a lost answer; a queued item
 * could be added twice, so it is repeated only when no connection was made. Library items and CD
 * tracks both start through the client's play_id.
 */
#include "commands/b_series_playback.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "helix/b_series/items.hpp"
#include "helix/client/helix_client.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::b_series::ItemKind;
using helix::client::HelixError;
using helix::client::Retry;

std::optional<std::uint32_t> seek_position(double fraction) {
  // NaN has to go before the clamp, which would let it through to an undefined integer conversion;
  // infinities are refused too, not clamped. After the clamp the product lies in 0 to 1000, so the
  // cast fits: 0.3337 gives 334, and 1.7 gives 1000.
  if (!std::isfinite(fraction)) return std::nullopt;
  return static_cast<std::uint32_t>(std::round(std::clamp(fraction, 0.0, 1.0) * 1000.0));
}

asio::awaitable<Reply> viroziv_seek(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto fraction = call.arg<double>("fraction");
  if (!fraction) co_return fraction.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  auto& client = unit->client;
  // Only the check is wanted here, not the path. It comes before the output check so that a unit
  // it refuses gets that error and not the one about speakers.
  if (auto cgi = client.b_series_only(unit->addr); !cgi) co_return failed(cgi.error());
  // The unit moves only within what it plays on its own speakers.
  if (client.output(unit->addr) != 0)
    co_return failed(HelixError::invalid(
        "Dorvane can only move through a track on the Viroziv's own speakers."));
  const auto position = seek_position(*fraction);
  if (!position) co_return failed(HelixError::invalid("That isn't a point in the track."));
  co_return done(co_await client.request_b_series(
      unit->addr, "seek&pos=" + std::to_string(*position), Retry::OnNoAnswer));
}

asio::awaitable<Reply> viroziv_set_shuffle(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto on = call.arg<bool>("on");
  if (!on) co_return on.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  co_return done(co_await unit->client.request_b_series(
      unit->addr, std::string("setRandom&random=") + (*on ? "1" : "0"), Retry::OnNoAnswer));
}

asio::awaitable<Reply> viroziv_play_item(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto id = call.arg<std::uint64_t>("id");
  if (!id) co_return id.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  co_return done(co_await unit->client.play_id(unit->addr, *id));
}

asio::awaitable<Reply> viroziv_queue(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto id = call.arg<std::uint64_t>("id");
  if (!id) co_return id.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // An id of any other kind is refused before a request is made.
  const ItemKind kind = ItemKind::from_id(*id);
  if (kind != ItemKind::album && kind != ItemKind::track && kind != ItemKind::playlist)
    co_return failed(HelixError::invalid(std::to_string(*id) + " isn't something that can be queued."));
  auto& client = unit->client;
  // The current output goes along as the sonos value; 0 stands for the unit's own speakers, as in
  // the seek check.
  const std::uint32_t out = client.output(unit->addr);
  co_return done(co_await client.request_b_series(
      unit->addr, "queueID&id=" + std::to_string(*id) + "&sonos=" + std::to_string(out),
      Retry::OnNoConnection));
}

// Tracks count from zero: 0 plays id 12,000,000, the disc's first track, and 4 plays 12,000,004,
// its fifth.
asio::awaitable<Reply> viroziv_play_cd(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto track = call.arg<std::uint32_t>("track");
  if (!track) co_return track.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // In 64 bits, so no track number wraps round into a playable id.
  co_return done(co_await unit->client.play_id(unit->addr, CD_TRACK_BASE + *track));
}

}  // namespace commands
