#include "helix/b_series/unit_info.hpp"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "helix/model/readers.hpp"
#include "helix/model/record.hpp"
#include "text/unicode.hpp"

namespace helix::b_series {

namespace {

using helix::model::field;
using helix::model::record::number_or_null;
using helix::model::record::text_or_null;
using helix::model::record::value_or_null;

// A figure written as text. Only the shape decides whether it is a number:
// "1e999" is one (too large to keep), "12 files" is not.
std::optional<double> read_figure(std::string_view s) {
  s = text::trim_white_space(s);
  while (!s.empty() && (s.back() == 'G' || s.back() == 'B' || s.back() == 'b')) s.remove_suffix(1);
  return helix::model::read_decimal(text::trim_white_space(s));
}

// A count for the page: whole, halves away from zero, and never beyond what
// the field holds however large the unit's figure.
std::optional<std::uint64_t> rounded(const std::optional<double>& d) {
  if (!d) return std::nullopt;
  return json::saturate_u64(std::round(*d));
}

// Takes "ip" out the way the unit's own tooling does: the last member moves
// into its place. The device report shows raw in this order.
json::Value without_ip(const json::Value& reply) {
  const auto ip = reply.find("ip");
  if (ip == reply.end()) return reply;
  const auto last = std::prev(reply.end());
  json::Value out = json::Value::object();
  for (auto it = reply.begin(); it != reply.end(); ++it) {
    if (it == last) break;
    if (it == ip) out[last.key()] = *last;
    else out[it.key()] = *it;
  }
  return out;
}

}  // namespace

json::Value UnitInfo::to_json() const {
  json::Value v = json::Value::object();
  v["version"] = text_or_null(version);
  v["tracks"] = value_or_null(tracks);
  v["albums"] = value_or_null(albums);
  v["artists"] = value_or_null(artists);
  json::Value f = json::Value::array();
  for (const auto& [label, count] : formats) f.push_back(json::Value::array({label, count}));
  v["formats"] = std::move(f);
  v["capacityGb"] = number_or_null(capacityGb);
  v["usedGb"] = number_or_null(usedGb);
  v["usbTracks"] = value_or_null(usbTracks);
  v["usbAlbums"] = value_or_null(usbAlbums);
  v["usbArtists"] = value_or_null(usbArtists);
  v["raw"] = raw;
  return v;
}

std::optional<double> info_number(const json::Value& reply, std::span<const std::string_view> keys) {
  for (const std::string_view key : keys) {
    const json::Value* v = field(reply, key);
    if (v == nullptr) continue;
    std::optional<double> d;
    if (v->is_number()) d = v->get<double>();
    else if (v->is_string()) d = read_figure(v->get_ref<const std::string&>());
    if (!d) continue;
    if (!std::isfinite(*d) || *d < 0) return std::nullopt;
    return d;
  }
  return std::nullopt;
}

std::optional<double> info_number(const json::Value& reply,
                                  std::initializer_list<std::string_view> keys) {
  return info_number(reply, std::span<const std::string_view>(keys.begin(), keys.size()));
}

std::optional<UnitInfo> unit_info_from_json(const json::Value& reply) {
  if (!reply.is_object()) return std::nullopt;
  UnitInfo info;
  info.version = helix::model::json_string(field(reply, "version"));
  info.tracks = rounded(info_number(reply, {"tracks"}));
  info.albums = rounded(info_number(reply, {"albums"}));
  info.artists = rounded(info_number(reply, {"artists"}));
  static constexpr std::pair<std::string_view, std::string_view> FORMATS[] = {
      {"WAV", "wavs"}, {"FLAC", "flacs"}, {"MP3", "mp3s"}, {"AAC", "aacs"}};
  for (const auto& [label, key] : FORMATS)
    if (auto count = rounded(info_number(reply, {key})))
      info.formats.emplace_back(std::string(label), *count);
  info.capacityGb = info_number(reply, {"capacity"});
  info.usedGb = info_number(reply, {"used"});
  info.usbTracks = rounded(info_number(reply, {"USBTracks", "usbTracks"}));
  info.usbAlbums = rounded(info_number(reply, {"USBAlbums", "usbAlbums"}));
  // "usbArties" is how one firmware spells it.
  info.usbArtists = rounded(info_number(reply, {"USBArtists", "usbArtists", "usbArties"}));
  info.raw = without_ip(reply);
  return info;
}

}  // namespace helix::b_series
