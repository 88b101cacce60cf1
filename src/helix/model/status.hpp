#pragma once
// One unit's status as the page sees it, whichever family answered. The
// session keeps the last one and publishes it; it is only ever written as
// JSON, never read back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helix/model/listings.hpp"
#include "json/json.hpp"

namespace helix::model {

enum class Family : std::uint8_t { helix, bSeries };

std::string_view to_string(Family f);

struct Status {
  Family family = Family::helix;
  std::optional<std::string> version;
  std::optional<std::string> zone;
  std::vector<std::string> zones;  // without repeats
  std::optional<std::string> ssid;
  std::optional<std::string> ip;
  std::optional<std::string> update;
  bool sdMounted = false;
  bool cdReady = false;
  bool playing = false;
  std::optional<std::uint8_t> volume;  // 0 to 100
  std::optional<std::string> source;
  std::optional<std::string> artist;  // entities decoded
  std::optional<std::string> album;   // entities decoded
  std::optional<std::string> track;   // entities decoded
  std::optional<std::string> artPath;  // on the unit, beginning with "/"
  std::optional<std::string> artWeb;   // an http or https address
  std::optional<double> qfdMs;
  std::optional<std::uint32_t> snippetSeconds;
  std::optional<double> snippetRate;
  bool radio = false;
  std::optional<std::string> station;  // entities decoded
  std::optional<std::string> breadcrumbs;  // steps separated by ">"
  std::vector<RadioItem> favourites;
  std::optional<bool> shuffle;
  std::optional<double> position;   // seconds
  std::optional<double> length;     // seconds
  std::optional<double> remaining;  // seconds
  bool seekable = false;
  json::Value raw;  // the unit's reply, keys in the order the unit sent them

  // A Helix "getStatus" reply; none when the value is not a Helix status.
  static std::optional<Status> from_json(json::Value reply);

  // A B-series "status" reply from the unit whose CGI endpoint is `cgi`
  // ("b2cgi.fcgi" or "b2gci.fcgi"); none when it is not a B-series status.
  static std::optional<Status> from_b_series_json(json::Value reply, std::string_view cgi);

  // Lays what a Sonos room plays over a B-series status. `host` is the
  // unit's host, which tells a cover served by the unit from one on the web.
  static Status with_sonos_room(Status status, const json::Value& room, std::string_view host);

  // Every field under its own name, in declaration order; absent values as
  // null, never left out.
  json::Value to_json() const;
  // Appends the text of json::dump(to_json()) to `out`, byte for byte,
  // without building a value or copying `raw`, which may be large: a status
  // is written on every poll.
  void write_json(std::string& out) const;

  // `raw` compares as a JSON value: objects by their keys, in any order.
  bool operator==(const Status& other) const;
};

// JSON equality in which objects are equal whatever the order of their keys
// (the ordered value type's own == looks at the order).
bool json_equal(const json::Value& a, const json::Value& b);

// A volume reading limited to 0 to 100 and rounded, halves away from zero.
std::uint8_t volume_percent(double v);

}  // namespace helix::model
