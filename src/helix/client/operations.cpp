/*
 * Builds and sends the status, key and play requests, choosing between the Helix and the B-series
 * form by whether protocol(addr) gives a CGI name. Two guards turn the wrong kind of unit into an
 * Invalid error, and the B-series requests here share one path builder that adds the time stamp. A
 * B-series status can take two requests, the unit's own and then that of the chosen Sonos room.
 */
#include <string>
#include <utility>

#include "helix/b_series/items.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "helix/client/reply.hpp"
#include "logging/log.hpp"

namespace helix::client {

namespace asio = boost::asio;

// Stamps the path with the current time; the overload below takes the time from its caller, so its
// result depends on its arguments alone.
std::string HelixClient::b_series_path(std::string_view cgi, std::string_view command) {
  return b_series_path(cgi, command, now_ms());
}

// Nothing is encoded here, so a command may carry further parameters but must already be fit for a
// query. "b2cgi.fcgi", "status" and 5 give "b2cgi.fcgi?status&time=5".
std::string HelixClient::b_series_path(std::string_view cgi, std::string_view command,
                                       std::uint64_t ms) {
  std::string path(cgi);
  path += '?';
  path += command;
  path += "&time=";
  path += std::to_string(ms);
  return path;
}

// Passes when there is no CGI name for the address, which by the rule in protocol.hpp includes a
// unit never identified.
std::expected<void, HelixError> HelixClient::helix_only(const model::DeviceAddr& addr) const {
  if (protocol(addr)) return std::unexpected(HelixError::invalid("Dorvane can't do that on this Viroziv yet."));
  return {};
}

// Returns the CGI name itself, since callers need it to build the path once the check has passed.
std::expected<std::string, HelixError> HelixClient::b_series_only(const model::DeviceAddr& addr) const {
  auto cgi = protocol(addr);
  if (!cgi) return std::unexpected(HelixError::invalid("The Helix doesn't do that."));
  return std::move(*cgi);
}

asio::awaitable<StatusResult> HelixClient::status(model::DeviceAddr addr) {
  co_return co_await status(std::move(addr), settings_.command_timeout, Retry::OnNoAnswer);
}

asio::awaitable<StatusResult> HelixClient::status(model::DeviceAddr addr, Duration timeout,
                                                  Retry retry) {
  // This branch may move addr away because it returns; the Helix request below still needs addr
  // afterwards for read_status.
  if (auto cgi = protocol(addr))
    co_return co_await b_series_status(std::move(addr), std::move(*cgi), timeout, retry);
  auto reply = co_await request(addr, "getStatus", std::nullopt, timeout, REPLY_CAP, retry);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return read_status(*reply, addr);
}

// Only the first request can make this fail. Once the unit's own status is parsed, trouble with
// the room's status is logged and the unit's status is returned.
asio::awaitable<StatusResult> HelixClient::b_series_status(model::DeviceAddr addr, std::string cgi,
                                                           Duration timeout, Retry retry) {
  const std::string path = b_series_path(cgi, "status");
  auto reply = co_await request(addr, path, std::nullopt, timeout, REPLY_CAP, retry);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  auto value = parse_json(*reply);
  if (!value) co_return std::unexpected(HelixError::not_a_helix(addr));
  auto parsed = model::Status::from_b_series_json(std::move(*value), cgi);
  if (!parsed) co_return std::unexpected(HelixError::not_a_helix(addr));

  // Set here because from_b_series_json sees only the JSON and the CGI name, and before the next
  // line moves the parsed status away.
  parsed->breadcrumbs = radio_crumbs(addr);
  model::Status status = with_outputs(addr, std::move(*parsed));
  // Output 0 is no room, so it must return before n - 1 is formed: the subtraction is unsigned and
  // would wrap round.
  const std::uint32_t n = output(addr);
  if (n == 0) co_return status;

  // The room's own status: the unit numbers its rooms from 0 here, while the
  // play commands take the 1-based output.
  const std::string room_path = b_series_path(cgi, "sonosStatus&sonos=" + std::to_string(n - 1));
  // Output 3 asks for sonos=2. Retry::Never fits because a usable status is already in hand and
  // this request only adds to it.
  auto room_reply = co_await request(addr, room_path, std::nullopt, timeout, REPLY_CAP, Retry::Never);
  auto room = room_reply ? parse_json(*room_reply)
                         : std::expected<json::Value, HelixError>(std::unexpected(room_reply.error()));
  if (!room) {
    logging::warn(LOG_TARGET, "The Sonos room's status didn't come: " + room.error().message());
    co_return status;
  }
  co_return model::Status::with_sonos_room(std::move(status), *room, addr.host);
}

// With output 2, Key::Play becomes "play&sonos=2" plus the time stamp on a B-series unit; on a
// Helix it is "Event?key=play", with no output.
asio::awaitable<std::expected<void, HelixError>> HelixClient::press(model::DeviceAddr addr, Key key) {
  const std::string_view word = key_word(key);
  std::string path;
  if (auto cgi = protocol(addr)) {
    path = b_series_path(*cgi, std::string(word) + "&sonos=" + std::to_string(output(addr)));
  } else {
    path = "Event?key=";
    path += word;
  }
  // Not OnNoAnswer as for a status: a "next" that was carried out but whose answer got lost would
  // skip a second track if sent again.
  auto reply = co_await request(addr, path, std::nullopt, settings_.command_timeout, REPLY_CAP,
                                Retry::OnNoConnection);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return std::expected<void, HelixError>{};
}

asio::awaitable<std::expected<std::string, HelixError>> HelixClient::request_b_series(
    model::DeviceAddr addr, std::string command, Retry retry) {
  co_return co_await b_series_request(std::move(addr), std::move(command), settings_.command_timeout, retry);
}

// Hands back the body unparsed. request_b_series is the same call with the command timeout from
// the settings filled in.
asio::awaitable<std::expected<std::string, HelixError>> HelixClient::b_series_request(
    model::DeviceAddr addr, std::string command, Duration timeout, Retry retry) {
  auto cgi = b_series_only(addr);
  if (!cgi) co_return std::unexpected(std::move(cgi.error()));
  const std::string path = b_series_path(*cgi, command);
  co_return co_await request(addr, path, std::nullopt, timeout, REPLY_CAP, retry);
}

asio::awaitable<std::expected<void, HelixError>> HelixClient::play_id(model::DeviceAddr addr,
                                                                      std::uint64_t id) {
  // An id of kind other is refused here, before any request is made.
  if (b_series::ItemKind::from_id(id) == b_series::ItemKind::other)
    co_return std::unexpected(HelixError::invalid(std::to_string(id) + " isn't something that can be played."));
  // Read before the call because addr is moved into it, and C++ doesn't fix the order in which a
  // call's arguments are evaluated.
  const std::uint32_t out = output(addr);
  auto reply = co_await request_b_series(
      std::move(addr), "playID&" + std::to_string(id) + "&sonos=" + std::to_string(out),
      Retry::OnNoConnection);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return std::expected<void, HelixError>{};
}

}  // namespace helix::client
