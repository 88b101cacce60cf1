/*
 * Checks paths on a unit's USB drive, encodes them for a query and sends B-series commands that
 * carry one. Text from outside goes through usb_path first; request_b_series_usb then encodes the
 * path but does not check it again.
 */
#include "helix/client/usb.hpp"

#include "helix/b_series/query.hpp"
#include "helix/client/helix_client.hpp"

namespace helix::client {

namespace asio = boost::asio;

namespace {

// The slash after the root matters: "/usba/x" passes, while "/usbab" shares the prefix and is
// refused.
bool under_a_port(std::string_view path) {
  for (std::string_view root : {std::string_view("/usba"), std::string_view("/usbc")}) {
    if (path == root) return true;
    if (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/') return true;
  }
  return false;
}

// Compares whole segments, so "/usba/../x" climbs but "/usba/a..b" does not.
bool climbs(std::string_view path) {
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    if (path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..")
      return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

}  // namespace

std::expected<std::string, HelixError> usb_path(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end there.
  // Since trailing slashes are already gone, "/" arrives here empty and is refused.
  const bool sound = under_a_port(text) && !climbs(text) &&
                     text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  if (!sound)
    return std::unexpected(
        HelixError::invalid("\"" + std::string(text) + "\" is not a path on the USB drive."));
  return std::string(text);
}

std::string usb_query_path(std::string_view path) {
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    // The slashes are split off before guarding, so they reach the query as separators.
    out += b_series::guarded_query_value(
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    out += '/';
    start = end + 1;
  }
}

asio::awaitable<std::expected<std::string, HelixError>> HelixClient::request_b_series_usb(
    model::DeviceAddr addr, std::string_view word, std::string_view path, Retry retry) {
  auto cgi = b_series_only(addr);
  if (!cgi) co_return std::unexpected(std::move(cgi.error()));
  // Unlike the other B-series commands these carry no time stamp.
  std::string target = std::move(*cgi);
  target += '?';
  target += word;
  target += "&path=";
  target += usb_query_path(path);
  // Awaiting here, instead of handing the awaitable on, keeps target alive in this frame until the
  // request has ended.
  co_return co_await request(addr, target, std::nullopt, settings_.command_timeout, REPLY_CAP, retry);
}

}  // namespace helix::client
