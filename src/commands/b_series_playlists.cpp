/*
 * Lists, makes, fills, plays and deletes playlists on the unit. Commands resolve session,
 * arguments and unit first, and those that check an item's kind do so from its id before sending
 * anything. Listings are answered through the helpers shared with the library commands. Making a
 * playlist reads the listing back to learn what was made, and removing a track first reads the
 * playlist to translate the page's place into the unit's index. Starting a playlist falls back to
 * playing the single track if the unit refuses.
 */
#include "commands/b_series_playlists.hpp"

#include <cstdint>
#include <ranges>
#include <string>

#include "commands/b_series_library.hpp"
#include "helix/b_series/items.hpp"
#include "helix/client/helix_client.hpp"
#include "logging/log.hpp"
#include "text/unicode.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::b_series::ItemKind;
using helix::client::HelixError;
using helix::client::Retry;

namespace {

bool is(ItemKind kind, std::uint64_t id) { return ItemKind::from_id(id) == kind; }

HelixError not_a_playlist() { return HelixError::invalid("That isn't a playlist."); }

}  // namespace

asio::awaitable<Reply> viroziv_playlists(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // There is no id to list under, so this cannot go through listing, but it shares the same reply
  // form.
  co_return items_reply(co_await unit->client.b_series_items(unit->addr, "listplaylists"));
}

asio::awaitable<Reply> viroziv_playlist_tracks(Call& call) {
  co_return co_await listing(call, "playlist", "listplaylist");
}

asio::awaitable<Reply> viroziv_new_playlist(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto name = call.arg<std::string>("name");
  if (!name) co_return name.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // The same trimmed text is sent and later looked for. Comparing against the untrimmed " Jazz "
  // would miss the playlist made as "Jazz".
  const std::string trimmed(text::trim_white_space(*name));
  if (trimmed.empty()) co_return failed(HelixError::invalid("A playlist needs a name."));
  auto& client = unit->client;
  auto made = co_await client.request_b_series_named(unit->addr, "newPlaylist", trimmed);
  // Stopping here keeps an older playlist of the same name from being passed off as the new one.
  if (!made) co_return failed(made.error());
  // The unit answers with nothing of its own, so the new playlist is found
  // in the listing; the unit lists the newest last.
  auto playlists = co_await client.b_series_items(unit->addr, "listplaylists");
  if (!playlists) co_return failed(playlists.error());
  // Going backwards picks the newest when names repeat: with "Mix" at places 2 and 9, the entry at
  // 9 is returned.
  for (const auto& entry : std::views::reverse(*playlists))
    if (entry.name == trimmed) co_return Reply::json(entry.to_json());
  // Reached when the unit accepted the request but no listed playlist bears the name.
  co_return failed(HelixError::invalid("The Viroziv didn't make \"" + trimmed + "\"."));
}

asio::awaitable<Reply> viroziv_add_to_playlist(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto id = call.arg<std::uint64_t>("id");
  if (!id) co_return id.error();
  auto playlist = call.arg<std::uint64_t>("playlist");
  if (!playlist) co_return playlist.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  if (!is(ItemKind::album, *id) && !is(ItemKind::track, *id))
    co_return failed(HelixError::invalid("Only a track or an album can go in a playlist."));
  // Only the item's kind is checked here; the playlist id goes to the client as given.
  co_return done(co_await unit->client.add_to_playlist(unit->addr, *id, *playlist));
}

asio::awaitable<Reply> viroziv_remove_from_playlist(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto playlist = call.arg<std::uint64_t>("playlist");
  if (!playlist) co_return playlist.error();
  auto place = call.arg<std::uint32_t>("place");
  if (!place) co_return place.error();
  auto track = call.arg<std::uint64_t>("track");
  if (!track) co_return track.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // The listing is asked for by the playlist's id, but the removal by its number, so both are
  // needed. An id that has no number is refused before any request.
  const auto number = helix::b_series::playlist_number(*playlist);
  if (!number) co_return failed(not_a_playlist());
  auto& client = unit->client;
  // This result carries places, the unit's own index for each item, beside the items. If places
  // holds 0, 2, 3, 4 because one entry could not be shown, the page's place 1 is sent as index 2.
  auto entries = co_await client.b_series_listing(unit->addr, "listplaylist&id=" + std::to_string(*playlist));
  // The range is tested before the item is read, and then its id must match. The id alone would
  // not say which copy of a repeated track is meant, and the place alone could hit another track
  // after a change.
  if (!entries) co_return failed(entries.error());
  // The page counts the entries it could show; the unit counts all of its
  // own, so the track goes by the unit's index of the entry the page meant.
  if (*place >= entries->items.size() || entries->items[*place].id != *track)
    co_return failed(HelixError::invalid(
        "The playlist has changed since it was opened. Open it again and try once more."));
  // Once an entry is gone, the next may take its index, so a repeat after a lost answer could
  // remove a second track. It is therefore sent again only when no connection was made.
  co_return done(co_await client.request_b_series(
      unit->addr,
      "deletePlaylistIndex&playlist=" + std::to_string(*number) +
          "&index=" + std::to_string(entries->places[*place]),
      Retry::OnNoConnection));
}

asio::awaitable<Reply> viroziv_play_playlist_from(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto playlist = call.arg<std::uint64_t>("playlist");
  if (!playlist) co_return playlist.error();
  auto track = call.arg<std::uint64_t>("track");
  if (!track) co_return track.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // Both kinds are checked, since the two ids go into one request and could be given in the wrong
  // order.
  if (!is(ItemKind::playlist, *playlist) || !is(ItemKind::track, *track))
    co_return failed(HelixError::invalid("That isn't a track in a playlist."));
  auto& client = unit->client;
  const std::uint32_t output = client.output(unit->addr);
  auto started = co_await client.request_b_series(
      unit->addr,
      "startPlaylist&playlist=" + std::to_string(*playlist) + "&id=" + std::to_string(*track) +
          "&sonos=" + std::to_string(output),
      Retry::OnNoConnection);
  // A unit that answered and refused still plays the track the user chose;
  // one that may not have heard is not asked a second time.
  if (!started && started.error().kind == HelixError::Kind::Http) {
    logging::info(helix::client::LOG_TARGET, "The unit refused startPlaylist (HTTP " +
                                                 std::to_string(started.error().status) +
                                                 "); playing the track alone.");
    // The outcome of this second request replaces the refusal as the command's answer.
    co_return done(co_await client.play_id(unit->addr, *track));
  }
  // Success ends here, and so does any failure other than an HTTP refusal, which is passed on
  // without a fallback.
  co_return done(started);
}

asio::awaitable<Reply> viroziv_delete_playlist(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto playlist = call.arg<std::uint64_t>("playlist");
  if (!playlist) co_return playlist.error();
  auto name = call.arg<std::string>("name");
  if (!name) co_return name.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  if (!is(ItemKind::playlist, *playlist)) co_return failed(not_a_playlist());
  // The name is not compared here; it goes with the id to the client, which carries out the
  // deletion.
  co_return done(co_await unit->client.delete_playlist(unit->addr, *playlist, std::move(*name)));
}

}  // namespace commands
