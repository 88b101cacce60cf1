/*
 * Turns library queries into JSON for the page, and saves a radio station to a preset slot.
 * Browsing by id runs through listing, which decodes the one argument and passes the client's
 * result to items_reply; the playlist commands use both as well. Searches end in items_reply too,
 * while presets are parsed here step by step. Session, arguments and unit are resolved in that
 * order, and the first failure is the answer.
 */
#include "commands/b_series_library.hpp"

#include <string>

#include "helix/b_series/items.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/reply.hpp"
#include "helix/client/search_kind.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::HelixError;
using helix::client::ItemsResult;
using helix::client::Retry;

Reply items_reply(const ItemsResult& items) {
  if (!items) return failed(items.error());
  return Reply::json(helix::b_series::to_json(*items));
}

// With the word "listartist" and id 42 the query is "listartist&id=42". Both key and word are held
// only as views, so their text must stay alive until the coroutine has run; the callers pass
// literals.
asio::awaitable<Reply> listing(Call& call, std::string_view key, std::string_view word) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto id = call.arg<std::uint64_t>(key);
  if (!id) co_return id.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // The id's kind is the unit's business: it lists whatever it has under it.
  co_return items_reply(co_await unit->client.b_series_items(
      unit->addr, std::string(word) + "&id=" + std::to_string(*id)));
}

asio::awaitable<Reply> viroziv_search(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto kind = call.arg<helix::client::SearchKind>("kind");
  if (!kind) co_return kind.error();
  auto text = call.arg<std::string>("text");
  if (!text) co_return text.error();
  auto offset = call.arg<std::uint32_t>("offset");
  if (!offset) co_return offset.error();
  auto count = call.arg<std::uint32_t>("count");
  if (!count) co_return count.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // Offset and count are held only to their 32-bit type here; they and the text reach the client
  // as the page sent them.
  co_return items_reply(
      co_await unit->client.b_series_search(unit->addr, *kind, std::move(*text), *offset, *count));
}

asio::awaitable<Reply> viroziv_artist_albums(Call& call) {
  co_return co_await listing(call, "artist", "listartist");
}

asio::awaitable<Reply> viroziv_album_tracks(Call& call) {
  co_return co_await listing(call, "album", "listalbum");
}

asio::awaitable<Reply> viroziv_presets(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // Reading the presets changes nothing on the unit, so the request may be repeated even when an
  // answer was lost.
  auto body = co_await unit->client.request_b_series(unit->addr, "getPresets", Retry::OnNoAnswer);
  if (!body) co_return failed(body.error());
  // A body that is not JSON gives the parser's error; JSON that is not a preset list gives a
  // bad-reply error below.
  auto value = helix::client::parse_json(*body);
  if (!value) co_return failed(value.error());
  auto presets = helix::b_series::presets_from_json(*value);
  if (!presets) co_return failed(HelixError::bad_reply());
  co_return Reply::json(helix::b_series::to_json(*presets));
}

// The base tells the two station lists apart: index 7 becomes id 5,200,007 when fromSearch is true
// and 5,100,007 when it is false. The sum is made in 64 bits, so a large index cannot wrap round.
asio::awaitable<Reply> viroziv_save_preset(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto from_search = call.arg<bool>("fromSearch");
  if (!from_search) co_return from_search.error();
  auto index = call.arg<std::uint32_t>("index");
  if (!index) co_return index.error();
  auto slot = call.arg<std::uint32_t>("slot");
  if (!slot) co_return slot.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // The unit decides whether such a station and such a slot exist.
  const std::uint64_t id = (*from_search ? FOUND_STATION_BASE : LISTED_STATION_BASE) + *index;
  // Saving the same station to the same slot twice does no harm, so a save
  // that may have been heard is still tried again.
  co_return done(co_await unit->client.request_b_series(
      unit->addr, "setPresetFromID&id=" + std::to_string(id) + "&preset=" + std::to_string(*slot),
      Retry::OnNoAnswer));
}

}  // namespace commands
