/*
 * Lets the page walk, search and play the internet-radio directory on a unit of either family.
 * Each command checks the session, its arguments and the unit in that order, then replies with a
 * listing or with the bare outcome of the request. Walking is left to the client for both
 * families, whereas playing, searching and acting choose here by client.protocol(), which holds a
 * value for a B-series unit and none for a Helix. Plays and acts are repeated only when no
 * connection was made, a search also when the answer is missing.
 */
#include "commands/radio.hpp"

#include <string>
#include <utility>

#include "helix/b_series/query.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "helix/client/radio_act.hpp"
#include "helix/client/radio_listing.hpp"
#include "text/unicode.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::HelixError;
using helix::client::RadioAct;
using helix::client::Retry;

namespace {

// Takes the client's result whole, error or list, so the commands can pass on what they awaited
// without a check of their own.
Reply listed(const helix::client::HelixClient::RadioItems& items) {
  if (!items) return failed(items.error());
  return Reply::json(helix::model::to_json(*items));
}

// A radio request whose reply is not a listing.
asio::awaitable<std::expected<std::string, HelixError>> radio_request(const Unit& unit,
                                                                      std::string path, Retry retry) {
  // Waits for the client's radio timeout, not the command timeout that the Helix settings requests
  // use. The retry rule is the caller's, as a search can be sent twice but a play should not be.
  co_return co_await unit.client.request(unit.addr, path, std::nullopt,
                                         unit.client.settings().radio_timeout,
                                         helix::client::REPLY_CAP, retry);
}

// The B-series command that opens or plays entry `index` on the chosen output.
std::string b_series_entry(std::string_view command, std::uint32_t index, const Unit& unit) {
  // With index 4 and output 1, "vTunerLink" becomes "vTunerLink&index=4&sonos=1". The output is
  // asked for at each command, so a changed choice counts from the next one.
  return std::string(command) + "&index=" + std::to_string(index) +
         "&sonos=" + std::to_string(unit.client.output(unit.addr));
}

}  // namespace

asio::awaitable<Reply> helix_radio_top(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  co_return listed(co_await unit->client.radio_top(unit->addr));
}

asio::awaitable<Reply> helix_radio_back(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  // Only the unit's address is passed on. The page names no position, so the level to return to
  // has to be known beyond this call.
  co_return listed(co_await unit->client.radio_back(unit->addr));
}

asio::awaitable<Reply> helix_radio_open(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto index = call.arg<std::uint32_t>("index");
  if (!index) co_return index.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  co_return listed(co_await unit->client.radio_open(unit->addr, *index));
}

asio::awaitable<Reply> helix_radio_play_listed(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto index = call.arg<std::uint32_t>("index");
  if (!index) co_return index.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  auto& client = unit->client;
  if (client.protocol(unit->addr))
    co_return done(co_await client.request_b_series_radio(
        unit->addr, b_series_entry("vTunerLink", *index, *unit), Retry::OnNoConnection));
  // A Helix takes the entry as a plain query without an output: index 4 gives
  // "vTunerItem?index=4".
  auto played = co_await radio_request(*unit, "vTunerItem?index=" + std::to_string(*index),
                                       Retry::OnNoConnection);
  // The Helix may answer 404 for an entry it did start; that counts as played.
  if (!played && played.error().kind == HelixError::Kind::Http && played.error().status == 404)
    co_return Reply::json(nullptr);
  // Any other failure, such as a different HTTP status or no connection, still reaches the page as
  // an error.
  co_return done(played);
}

asio::awaitable<Reply> helix_radio_search(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto text = call.arg<std::string>("text");
  if (!text) co_return text.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // Trimmed before both checks, so blanks alone count as empty and blanks around the text do not
  // use up the limit.
  const std::string trimmed(text::trim_white_space(*text));
  if (trimmed.empty()) co_return failed(HelixError::invalid("Type something to search for."));
  // Counts code points, not bytes: 100 letters "é" take 200 bytes in UTF-8 and pass, while 101
  // plain letters are refused.
  if (text::code_point_count(trimmed) > RADIO_SEARCH_MAX)
    co_return failed(HelixError::invalid("Searches can be up to " + std::to_string(RADIO_SEARCH_MAX) +
                                         " characters."));

  auto& client = unit->client;
  if (const auto cgi = client.protocol(unit->addr)) {
    // Unlike its other commands, the unit takes the time stamp before the text here.
    auto reply = co_await radio_request(
        *unit,
        *cgi + "?vTunerSearch&time=" + std::to_string(helix::client::now_ms()) +
            "&string=" + helix::b_series::guarded_query_value(trimmed),
        Retry::OnNoAnswer);
    if (!reply) co_return failed(reply.error());
    co_return listed(helix::client::radio_listing(*reply));
  }
  // The Helix gets the text as a JSON string in the request body, so jazz travels inside quotes
  // and a quote within the text is escaped.
  co_return listed(co_await client.radio_items(unit->addr, "vTunerSearch",
                                               json::dump(json::Value(trimmed)), Retry::OnNoAnswer));
}

asio::awaitable<Reply> helix_radio_act(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto act = call.arg<RadioAct>("act");
  if (!act) co_return act.error();
  auto index = call.arg<std::uint32_t>("index");
  if (!index) co_return index.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  auto& client = unit->client;
  if (client.protocol(unit->addr)) {
    // Of the acts, a B-series unit only plays a search result.
    if (*act != RadioAct::PlayResult) co_return done(client.helix_only(unit->addr));
    co_return done(co_await client.request_b_series_radio(
        unit->addr, b_series_entry("vTunerPlaySearchItem", *index, *unit), Retry::OnNoConnection));
  }
  // The act chooses the path and the entry follows as the station, so index 2 adds "?station=2".
  co_return done(co_await radio_request(
      *unit, std::string(helix::client::radio_act_path(*act)) + "?station=" + std::to_string(*index),
      Retry::OnNoConnection));
}

}  // namespace commands
