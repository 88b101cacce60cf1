/*
 * Coroutine handlers that fetch or set an album's cover and rename, move or delete library items
 * through queries to the unit. Each takes the session, then its arguments, then the unit, and
 * leaves at the first that fails, so a malformed call sends nothing. Checks on the item's kind or
 * on the text follow, still before any traffic. Setting a cover and deleting are retried only when
 * no connection was made, since otherwise the unit may already have acted. Deletion also reads the
 * unit's status and searches the library before it sends its edit.
 */
#include "commands/b_series_edits.hpp"

#include <cstdint>
#include <string>

#include "commands/unit_request.hpp"
#include "helix/b_series/items.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "helix/client/search_kind.hpp"
#include "text/unicode.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::b_series::ItemKind;
using helix::client::HelixError;
using helix::client::Retry;
using helix::client::SearchKind;

namespace {

// The deletion looks through at most 40 pages of 500 results for the item.
constexpr std::uint32_t SEARCH_PAGE = 500;
// Pages 0 to 39 start at offsets 0 to 19,500, so an item beyond the first 20,000 results is
// reported as not found.
constexpr std::uint32_t SEARCH_PAGES = 40;

HelixError not_an_album_cover() { return HelixError::invalid("Only an album has a cover."); }

// The kind comes from the id alone: nothing is asked of the unit, and a true answer does not prove
// that the album exists.
bool is_album(std::uint64_t id) { return ItemKind::from_id(id) == ItemKind::album; }

// Full lower-casing gives "rip" only from ASCII letters: the one other
// letter that lowers to an "i" (U+0130) brings a combining dot after it.
bool holds_rip(const json::Value& raw, const char* key) {
  // A missing key or a value that is not a string counts as no rip. The caller has already checked
  // that raw is an object.
  const auto it = raw.find(key);
  return it != raw.end() && it->is_string() &&
         text::ascii_lower(it->get_ref<const std::string&>()).find("rip") != std::string::npos;
}

}  // namespace

bool image_address(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
  // The bytes must be unsigned: as a signed char, a byte of 0x80 or more would be negative, fall
  // below 0x20 and refuse any non-ASCII address. An ending of "a.jpg?w=1" passes, while
  // "a.jpg?w=1&h=2" is refused at the "&".
  for (const unsigned char c : url)
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '&' || c == '#') return false;
  return true;
}

// Either field is enough, in any letter case. A reply that is not an object counts as not ripping.
bool ripping(const json::Value& raw) {
  return raw.is_object() && (holds_rip(raw, "cdstatus") || holds_rip(raw, "background"));
}

asio::awaitable<Reply> viroziv_album_art(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto album = call.arg<std::uint64_t>("album");
  if (!album) co_return album.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  if (!is_album(*album)) co_return failed(not_an_album_cover());
  auto& client = unit->client;
  // Yields the base path the request is built on, or an error that ends the command before
  // anything is sent.
  auto cgi = client.b_series_only(unit->addr);
  if (!cgi) co_return failed(cgi.error());
  co_return co_await picture(*unit, client.b_series_path(*cgi, "getAlbumArt&id=" + std::to_string(*album)));
}

asio::awaitable<Reply> viroziv_set_album_art(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto album = call.arg<std::uint64_t>("album");
  if (!album) co_return album.error();
  auto url = call.arg<std::string>("url");
  if (!url) co_return url.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  if (!is_album(*album)) co_return failed(not_an_album_cover());
  if (!image_address(*url)) co_return failed(HelixError::invalid("That isn't an image's address."));
  auto& client = unit->client;
  auto cgi = client.b_series_only(unit->addr);
  if (!cgi) co_return failed(cgi.error());
  // The unit takes the address as it stands, unencoded, with the stamp after it.
  const std::string path = *cgi + "?getArtFromURL&id=" + std::to_string(*album) + "&url=" + *url +
                           "&time=" + std::to_string(helix::client::now_ms());
  // The path is already complete, so this uses the general request, with timeout and reply cap
  // given here, and not the B-series helpers of the other edits.
  co_return done(co_await client.request(unit->addr, path, std::nullopt,
                                         client.settings().unit_fetch_timeout,
                                         helix::client::REPLY_CAP, Retry::OnNoConnection));
}

asio::awaitable<Reply> viroziv_rename(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto id = call.arg<std::uint64_t>("id");
  if (!id) co_return id.error();
  auto name = call.arg<std::string>("name");
  if (!name) co_return name.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // The trimmed text is a view into name, so name must stay alive until the copy for the request
  // is made. A name of blanks alone trims to nothing and is refused.
  const std::string_view trimmed = text::trim_white_space(*name);
  if (trimmed.empty()) co_return failed(HelixError::invalid("A name can't be empty."));
  // Any item may be renamed; the unit knows what the id names.
  co_return done(co_await unit->client.request_b_series_named(
      unit->addr, "renameID&id=" + std::to_string(*id), std::string(trimmed)));
}

asio::awaitable<Reply> viroziv_move_album(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto album = call.arg<std::uint64_t>("album");
  if (!album) co_return album.error();
  auto artist = call.arg<std::string>("artist");
  if (!artist) co_return artist.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  if (!is_album(*album)) co_return failed(HelixError::invalid("Only an album can move to another artist."));
  const std::string_view trimmed = text::trim_white_space(*artist);
  if (trimmed.empty()) co_return failed(HelixError::invalid("An artist's name can't be empty."));
  // The artist goes by name: the unit files the album under whichever artist has it.
  co_return done(co_await unit->client.request_b_series_named(
      unit->addr, "moveID&id=" + std::to_string(*album), std::string(trimmed)));
}

// The order matters: kind, then ripping, then presence, and only then deleteID. The name serves
// the search and the comparison; the deletion itself goes by id alone.
asio::awaitable<Reply> viroziv_delete_item(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto id = call.arg<std::uint64_t>("id");
  if (!id) co_return id.error();
  auto name = call.arg<std::string>("name");
  if (!name) co_return name.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // The kind also selects which search is run below. The starting value is never relied on,
  // because each case that goes on assigns it and the default returns.
  SearchKind kind = SearchKind::albums;
  switch (ItemKind::from_id(*id)) {
    case ItemKind::album: kind = SearchKind::albums; break;
    case ItemKind::track: kind = SearchKind::tracks; break;
    default: co_return failed(HelixError::invalid("Only an album or a track can be deleted."));
  }
  auto& client = unit->client;
  auto status = co_await client.status(unit->addr);
  if (!status) co_return failed(status.error());
  if (ripping(status->raw))
    co_return failed(HelixError::invalid("Wait for the rip to finish before deleting anything."));

  // The page's view may be old: delete only what is still there under the
  // very id and name the user saw.
  bool found = false;
  // Page 2, for example, asks for 500 results from offset 1000. The loop ends on a match, a short
  // page or the page limit. A page that fails ends the command, since an item on it could not be
  // told from one that is gone.
  for (std::uint32_t page = 0; page < SEARCH_PAGES && !found; ++page) {
    auto listing = co_await client.b_series_search_listing(unit->addr, kind, *name,
                                                           page * SEARCH_PAGE, SEARCH_PAGE);
    if (!listing) co_return failed(listing.error());
    for (const auto& item : listing->items)
      if (item.id == *id && item.name == *name) found = true;
    // A short page is the last; one unreadable entry does not make it short.
    if (listing->length < SEARCH_PAGE) break;
  }
  if (!found)
    co_return failed(HelixError::invalid("The library has changed, and \"" + *name +
                                         "\" isn't where it was. Look again and try once more."));
  co_return done(co_await client.request_b_series(unit->addr, "deleteID&id=" + std::to_string(*id),
                                                  Retry::OnNoConnection));
}

}  // namespace commands
