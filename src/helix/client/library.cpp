// The B-series library reads that the browsing, playlist and edit commands
// stand on, and the named requests that change it.
#include <algorithm>
#include <string>
#include <utility>

#include "helix/b_series/items.hpp"
#include "helix/b_series/query.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "helix/client/reply.hpp"
#include "text/unicode.hpp"

namespace helix::client {

namespace asio = boost::asio;

namespace {

// A search page holds 1 to 1000 entries; a count of 0 asks for one.
constexpr std::uint32_t MAX_SEARCH_COUNT = 1000;

// A JSON failure passes on parse_json's own error, while good JSON that doesn't read as a listing
// becomes bad_reply.
ListingResult listing_of(const std::string& body) {
  auto value = parse_json(body);
  if (!value) return std::unexpected(std::move(value.error()));
  auto listing = b_series::listing_from_json(*value);
  if (!listing) return std::unexpected(HelixError::bad_reply());
  return std::move(*listing);
}

}  // namespace

// Depends only on its arguments, the time stamp included, so the same input gives the same path.
std::string HelixClient::b_series_search_path(std::string_view cgi, SearchKind kind,
                                              std::string_view text, std::uint32_t offset,
                                              std::uint32_t count, std::uint64_t ms) {
  const auto flag = [kind](SearchKind k) { return kind == k ? "Y" : "N"; };
  // A count of 0 goes out as 1 and 5000 as 1000, while 50 stays 50. The offset is sent as it was
  // given.
  const std::uint32_t sent = std::clamp<std::uint32_t>(count, 1, MAX_SEARCH_COUNT);
  std::string path(cgi);
  path += "?search&artists=";
  path += flag(SearchKind::artists);
  path += "&albums=";
  path += flag(SearchKind::albums);
  path += "&tracks=";
  path += flag(SearchKind::tracks);
  path += "&radio=N&video=N&offset=" + std::to_string(offset) + "&count=" + std::to_string(sent);
  path += "&time=" + std::to_string(ms);
  // White space around the text is cut before encoding, so it doesn't become part of the search.
  path += "&string=" + b_series::guarded_query_value(text::trim_white_space(text));
  return path;
}

// Keeps the items and drops the rest of the listing. A caller that needs the listing's length, as
// add_to_playlist does, has to use b_series_listing instead.
asio::awaitable<ItemsResult> HelixClient::b_series_items(model::DeviceAddr addr, std::string command) {
  auto listing = co_await b_series_listing(std::move(addr), std::move(command));
  if (!listing) co_return std::unexpected(std::move(listing.error()));
  co_return std::move(listing->items);
}

// The command must be one that only reads, because Retry::OnNoAnswer allows it to be sent again.
// Commands that change the unit go through request_b_series with Retry::OnNoConnection.
asio::awaitable<ListingResult> HelixClient::b_series_listing(model::DeviceAddr addr, std::string command) {
  auto body = co_await request_b_series(std::move(addr), std::move(command), Retry::OnNoAnswer);
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return listing_of(*body);
}

asio::awaitable<ItemsResult> HelixClient::b_series_search(model::DeviceAddr addr, SearchKind kind,
                                                          std::string text, std::uint32_t offset,
                                                          std::uint32_t count) {
  // The same narrowing as in b_series_items: errors pass through unchanged, and of a good listing
  // only the items are moved out.
  auto listing = co_await b_series_search_listing(std::move(addr), kind, std::move(text), offset, count);
  if (!listing) co_return std::unexpected(std::move(listing.error()));
  co_return std::move(listing->items);
}

asio::awaitable<ListingResult> HelixClient::b_series_search_listing(model::DeviceAddr addr,
                                                                    SearchKind kind, std::string text,
                                                                    std::uint32_t offset,
                                                                    std::uint32_t count) {
  // Checked before the path is built, both because the path starts with the CGI name and so that
  // an address without one fails with Invalid before a search is sent.
  auto cgi = b_series_only(addr);
  if (!cgi) co_return std::unexpected(std::move(cgi.error()));
  const std::string path = b_series_search_path(*cgi, kind, text, offset, count, now_ms());
  auto body = co_await request(addr, path, std::nullopt, settings_.command_timeout, REPLY_CAP,
                               Retry::OnNoAnswer);
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return listing_of(*body);
}

// Only the name is encoded. The command is copied as it stands, so it must already be fit for a
// query. The name follows the time stamp, as in "b2cgi.fcgi?command&time=5&name=...".
std::string HelixClient::b_series_named_path(std::string_view cgi, std::string_view command,
                                             std::string_view name, std::uint64_t ms) {
  return b_series_path(cgi, command, ms) + "&name=" + b_series::guarded_query_value(name);
}

asio::awaitable<std::expected<void, HelixError>> HelixClient::request_b_series_named(
    model::DeviceAddr addr, std::string command, std::string name) {
  auto cgi = b_series_only(addr);
  if (!cgi) co_return std::unexpected(std::move(cgi.error()));
  const std::string path = b_series_named_path(*cgi, command, name, now_ms());
  // A change uses OnNoConnection where the reads above use OnNoAnswer: a missing answer doesn't
  // show that the unit did nothing, and a second request could make the change twice.
  auto body = co_await request(addr, path, std::nullopt, settings_.command_timeout, REPLY_CAP,
                               Retry::OnNoConnection);
  if (!body) co_return std::unexpected(std::move(body.error()));
  // Success carries no value; the text of the reply is neither parsed nor passed on.
  co_return std::expected<void, HelixError>{};
}

}  // namespace helix::client
