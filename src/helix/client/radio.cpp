/*
 * Browses a unit's radio directory, over one of two request forms chosen by whether protocol()
 * yields something for the address. Without it, a step is a plain request whose reply must parse
 * as a listing. With it, the step goes out as a B-series command, and a successful reply also
 * updates the RadioTrail kept for that address through with_trail. A failed step returns its error
 * and leaves the trail as it was.
 */
#include <string>
#include <utility>

#include "helix/client/helix_client.hpp"
#include "helix/client/radio_listing.hpp"
#include "helix/client/reply.hpp"

namespace helix::client {

namespace asio = boost::asio;

asio::awaitable<HelixClient::RadioItems> HelixClient::radio_items(model::DeviceAddr addr,
                                                                  std::string path,
                                                                  std::optional<std::string> body,
                                                                  Retry retry) {
  auto reply = co_await request(addr, path, std::move(body), settings_.radio_timeout, REPLY_CAP, retry);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return radio_listing(*reply);
}

asio::awaitable<std::expected<std::string, HelixError>> HelixClient::request_b_series_radio(
    model::DeviceAddr addr, std::string command, Retry retry) {
  co_return co_await b_series_request(std::move(addr), std::move(command), settings_.radio_timeout, retry);
}

asio::awaitable<HelixClient::RadioItems> HelixClient::b_series_radio_items(model::DeviceAddr addr,
                                                                           std::string command,
                                                                           Retry retry) {
  auto reply = co_await request_b_series_radio(std::move(addr), std::move(command), retry);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return radio_listing(*reply);
}

// The trail lock is taken only once a reply is in hand, so a slow unit never
// holds up the status reads that show the crumbs.

asio::awaitable<HelixClient::RadioItems> HelixClient::radio_top(model::DeviceAddr addr) {
  // Asking for the top twice ends in the same place, so this step may be resent even after a
  // time-out.
  if (!protocol(addr)) co_return co_await radio_items(addr, "vTunerTop", std::nullopt, Retry::OnNoAnswer);
  auto items = co_await b_series_radio_items(addr, "vTunerTop", Retry::OnNoAnswer);
  // The listing is copied into the trail because the caller still gets `items` below.
  if (items) with_trail(addr, [&](RadioTrail& trail) { show_top(trail, *items); });
  co_return items;
}

asio::awaitable<HelixClient::RadioItems> HelixClient::radio_back(model::DeviceAddr addr) {
  // If the unit acted but its answer was lost, a second "vTunerBack" would climb two levels, so
  // only a failed connection allows another attempt.
  if (!protocol(addr))
    co_return co_await radio_items(addr, "vTunerBack", std::nullopt, Retry::OnNoConnection);
  auto items = co_await b_series_radio_items(addr, "vTunerBack", Retry::OnNoConnection);
  if (items) with_trail(addr, [&](RadioTrail& trail) { step_back(trail, *items); });
  co_return items;
}

asio::awaitable<HelixClient::RadioItems> HelixClient::radio_open(model::DeviceAddr addr,
                                                                 std::uint32_t index) {
  const std::string i = std::to_string(index);
  if (!protocol(addr))
    co_return co_await radio_items(addr, "vTunerItem?index=" + i, std::nullopt, Retry::OnNoConnection);
  const std::uint32_t out = output(addr);
  // The raw reply is kept here because an answer that is no listing counts as a failure in
  // radio_listing but is normal when an entry is opened.
  auto reply = co_await request_b_series_radio(
      addr, "vTunerLink&index=" + i + "&sonos=" + std::to_string(out), Retry::OnNoConnection);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  auto listing = new_listing(*reply);
  // With no new listing the trail is unchanged, and the caller gets the entries already shown. The
  // result is copied out while with_trail still holds the trail.
  co_return with_trail(addr, [&](RadioTrail& trail) {
    open_level(trail, index, std::move(listing));
    return trail.items;
  });
}

}  // namespace helix::client
