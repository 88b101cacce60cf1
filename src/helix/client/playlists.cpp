// The playlist changes that must first find the playlist again in the
// unit's current listing: the page's listing may be old.
#include <string>
#include <utility>
#include <vector>

#include "helix/b_series/items.hpp"
#include "helix/client/helix_client.hpp"

namespace helix::client {

namespace asio = boost::asio;

namespace {

using Done = std::expected<void, HelixError>;

// The result points into items, so it must not outlive that vector or a change to it. Of entries
// with the same id the first is taken.
const b_series::Item* first_with_id(const std::vector<b_series::Item>& items, std::uint64_t id) {
  for (const auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace

// Reads the playlists, then the playlist's tracks if its count is missing, and only then sends the
// change. An error in either read returns before anything is changed.
asio::awaitable<Done> HelixClient::add_to_playlist(model::DeviceAddr addr, std::uint64_t id,
                                                   std::uint64_t playlist) {
  auto playlists = co_await b_series_items(addr, "listplaylists");
  if (!playlists) co_return std::unexpected(std::move(playlists.error()));
  const b_series::Item* entry = first_with_id(*playlists, playlist);
  if (entry == nullptr) co_return std::unexpected(HelixError::invalid("That playlist isn't there any more."));
  // The add command takes this number, while the listing commands and deleteID take the id, so the
  // two must not be swapped.
  const auto number = b_series::playlist_number(entry->id);
  if (!number) co_return std::unexpected(HelixError::invalid("That isn't a playlist."));

  // The end of the playlist, in the unit's count of its entries.
  std::uint64_t position = 0;
  // A count of 0 is still a count and gives index 0; only a missing one costs another request. A
  // playlist with 12 entries gets index=12.
  if (entry->count) {
    position = *entry->count;
  } else {
    auto tracks = co_await b_series_listing(addr, "listplaylist&id=" + std::to_string(playlist));
    if (!tracks) co_return std::unexpected(std::move(tracks.error()));
    position = tracks->length;
  }
  // The last use of addr, so it can be moved; the earlier calls need copies.
  auto sent = co_await request_b_series(std::move(addr),
                                        "addIdToPlaylist&id=" + std::to_string(id) + "&playlist=" +
                                            std::to_string(*number) + "&index=" + std::to_string(position),
                                        Retry::OnNoConnection);
  if (!sent) co_return std::unexpected(std::move(sent.error()));
  co_return Done{};
}

asio::awaitable<Done> HelixClient::delete_playlist(model::DeviceAddr addr, std::uint64_t playlist,
                                                   std::string name) {
  auto playlists = co_await b_series_items(addr, "listplaylists");
  if (!playlists) co_return std::unexpected(std::move(playlists.error()));
  const b_series::Item* entry = first_with_id(*playlists, playlist);
  // The id alone isn't enough: if the listing changed since the page read it, the same id may
  // belong to another playlist, and that one would be deleted. The null test must come first
  // because the name is read through entry.
  if (entry == nullptr || entry->name != name)
    co_return std::unexpected(HelixError::invalid("The playlists have changed. Look again and try once more."));
  // OnNoConnection, since a repeat after a lost answer could meet a listing that the first request
  // has already changed.
  auto sent = co_await request_b_series(std::move(addr), "deleteID&id=" + std::to_string(playlist),
                                        Retry::OnNoConnection);
  if (!sent) co_return std::unexpected(std::move(sent.error()));
  co_return Done{};
}

}  // namespace helix::client
