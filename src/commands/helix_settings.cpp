/*
 * Serves a Helix's settings, CD tracks and SD-card files to the page, and pictures from a unit of
 * either family. Each command needs a session first, then its arguments, then the connected unit,
 * and replies with the first error it meets. Commands for a Helix alone get the unit through a
 * helper that turns other families away, and the two list commands share another that insists on a
 * JSON array. Changing a setting reads, edits and writes back the whole settings object under the
 * client's gate.
 */
#include "commands/helix_settings.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/unit_request.hpp"
#include "helix/client/generic_settings.hpp"
#include "helix/client/helix_client.hpp"
#include "helix/client/paths.hpp"
#include "helix/client/query.hpp"
#include "helix/client/reply.hpp"
#include "helix/model/listings.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::HelixError;
using helix::client::Retry;

namespace {

// The connected unit, when it is a Helix.
std::expected<Unit, Reply> helix_unit(Call& call) {
  auto unit = call.unit();
  // The Reply already inside is passed on, so a call without a unit keeps the error call.unit()
  // gave.
  if (!unit) return unit;
  if (auto helix = unit->client.helix_only(unit->addr); !helix) return std::unexpected(failed(helix.error()));
  return unit;
}

// A listing request whose reply must be a JSON array.
asio::awaitable<std::expected<json::Value, HelixError>> listing(const Unit& unit, std::string path) {
  // The path is taken by value, so the coroutine keeps its own copy while the request is
  // suspended; the unit is only referenced and must outlive the await.
  auto reply = co_await unit.client.request(unit.addr, path, std::nullopt,
                                            unit.client.settings().command_timeout,
                                            helix::client::REPLY_CAP, Retry::OnNoAnswer);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  co_return helix::client::parse_json_array(*reply);
}

// A unit-relative cover path: one leading "/", then the unit's resource.
std::expected<std::string_view, HelixError> cover_resource(std::string_view path) {
  const auto refused = std::unexpected(HelixError::invalid("That is not a cover art path."));
  if (!path.starts_with('/')) return refused;
  const std::string_view rest = path.substr(1);
  // Without the first test "//host/a.jpg" would leave "/host/a.jpg", which no longer starts at a
  // resource. A backslash, carriage return or line feed anywhere refuses the path too, so none of
  // them gets into the request.
  if (rest.starts_with('/') || rest.find_first_of("\\\r\n") != std::string_view::npos) return refused;
  // For "/covers/1.jpg" this gives "covers/1.jpg", and for "/" an empty view. The view points into
  // the caller's text, which must outlive it.
  return rest;
}

}  // namespace

asio::awaitable<Reply> helix_settings(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = helix_unit(call);
  if (!unit) co_return unit.error();
  auto object = co_await unit->client.generic_settings(unit->addr);
  if (!object) co_return failed(object.error());
  co_return Reply::json(helix::model::to_json(helix::model::settings_from_json(*object)));
}

asio::awaitable<Reply> helix_set_setting(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto key = call.arg<std::string>("key");
  if (!key) co_return key.error();
  auto value = call.arg<double>("value");
  if (!value) co_return value.error();
  auto unit = helix_unit(call);
  if (!unit) co_return unit.error();

  auto& client = unit->client;
  // Held from the read to the write: a second change read in between would
  // write this one's old value back. Polls still run between the requests.
  auto changing = co_await client.settings_gate().acquire();
  if (!changing) co_return failed(HelixError::unreachable(false));

  auto object = co_await client.generic_settings(unit->addr);
  if (!object) co_return failed(object.error());
  const auto settings = helix::model::settings_from_json(*object);
  const auto setting = std::find_if(settings.begin(), settings.end(),
                                    [&](const helix::model::Setting& s) { return s.key == *key; });
  if (setting == settings.end())
    co_return failed(HelixError::invalid("This Helix has no \"" + *key + "\" setting."));
  // Judged against the setting found above, and before the object is touched, so a refused value
  // sends nothing to the unit.
  auto stored = helix::client::stored_setting_value(*setting, *value);
  if (!stored) co_return failed(stored.error());

  // Only this key is edited in the object as it was read; the other fields go back to the unit
  // with it.
  helix::client::set_setting_value(*object, *key, *stored);
  // The same whole object sent twice leaves the same settings, so this write may be repeated when
  // no answer came, unlike a play command.
  auto written = co_await client.request(unit->addr, "setGenericSettings", json::dump(*object),
                                         client.settings().command_timeout,
                                         helix::client::REPLY_CAP, Retry::OnNoAnswer);
  if (!written) co_return failed(written.error());
  // Built from the edited copy; the settings are not read from the unit again after the write.
  co_return Reply::json(helix::model::to_json(helix::model::settings_from_json(*object)));
}

asio::awaitable<Reply> helix_tracks(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = helix_unit(call);
  if (!unit) co_return unit.error();
  auto tracks = co_await listing(*unit, "getTracks");
  if (!tracks) co_return failed(tracks.error());
  json::Value titles = json::Value::array();
  for (auto& title : helix::model::tracks_from_json(*tracks)) titles.push_back(std::move(title));
  co_return Reply::json(std::move(titles));
}

asio::awaitable<Reply> helix_play_track(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto index = call.arg<std::uint32_t>("index");
  if (!index) co_return index.error();
  auto unit = helix_unit(call);
  if (!unit) co_return unit.error();
  // Not repeated once a connection was made, since a second playTrack could start the track over.
  // Index 3 gives "playTrack?track=3"; the number is not compared with the track list here.
  co_return co_await send(*unit, "playTrack?track=" + std::to_string(*index), Retry::OnNoConnection);
}

asio::awaitable<Reply> helix_files(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto path = call.arg<std::string>("path");
  if (!path) co_return path.error();
  auto unit = helix_unit(call);
  if (!unit) co_return unit.error();
  // The path is checked only once a Helix is connected, so without one the page hears about the
  // unit and not about the path.
  auto folder = helix::client::sd_path(*path);
  if (!folder) co_return failed(folder.error());
  auto entries = co_await listing(*unit, "getFiles?path=" + helix::client::query_value(*folder));
  if (!entries) co_return failed(entries.error());
  co_return Reply::json(helix::model::to_json(helix::model::files_from_json(*entries)));
}

asio::awaitable<Reply> helix_play_file(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto path = call.arg<std::string>("path");
  if (!path) co_return path.error();
  auto unit = helix_unit(call);
  if (!unit) co_return unit.error();
  // The same check as in helix_files, so a path refused for listing is refused for playing too.
  auto file = helix::client::sd_path(*path);
  if (!file) co_return failed(file.error());
  co_return co_await send(*unit, "playFile?path=" + helix::client::query_value(*file),
                          Retry::OnNoConnection);
}

asio::awaitable<Reply> helix_art(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto path = call.arg<std::string>("path");
  if (!path) co_return path.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // Either family: a B-series status names its cover by such a path too.
  auto resource = cover_resource(*path);
  if (!resource) co_return failed(resource.error());
  // The resource is a view into the path argument, which lives in this coroutine's frame until the
  // picture request is over.
  co_return co_await picture(*unit, helix::client::url_path(*resource));
}

}  // namespace commands
