#include "helix/b_series/unit_info.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <system_error>

#include "helix/model/readers.hpp"
#include "text/unicode.hpp"

namespace helix::b_series {

namespace {

using helix::model::field;

// The decimal form: sign, digits with an optional fraction (one side of the
// point may be empty), optional exponent; no hex, inf or nan.
struct Decimal {
  bool ok = false;
  // Power of ten of the leading significant digit, exponent included; tells
  // a figure too large for a double from one too small.
  std::int64_t magnitude = 0;
};

Decimal decimal(std::string_view s) {
  Decimal d;
  std::size_t i = 0;
  const auto digit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::int64_t digits = 0, whole = 0, zeros = 0;
  bool significant = false;
  for (; digit(); ++i, ++digits)
    if (significant || s[i] != '0') {
      significant = true;
      ++whole;
    }
  if (i < s.size() && s[i] == '.')
    for (++i; digit(); ++i, ++digits)
      if (!significant) {
        if (s[i] == '0') ++zeros;
        else significant = true;
      }
  if (digits == 0) return d;
  std::int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    if (!digit()) return d;
    for (; digit(); ++i)
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    if (minus) exponent = -exponent;
  }
  if (i != s.size()) return d;
  d.ok = true;
  d.magnitude = (whole > 0 ? whole : -zeros) + exponent;
  return d;
}

// A figure written as text. Only the shape decides whether it is a number:
// "1e999" is one (too large to keep), "12 files" is not.
std::optional<double> read_figure(std::string_view s) {
  s = text::trim_white_space(s);
  while (!s.empty() && (s.back() == 'G' || s.back() == 'B' || s.back() == 'b')) s.remove_suffix(1);
  s = text::trim_white_space(s);
  const Decimal shape = decimal(s);
  if (!shape.ok) return std::nullopt;
  const bool negative = s.front() == '-';
  if (s.front() == '+' || negative) s.remove_prefix(1);
  double d = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec == std::errc::result_out_of_range) d = shape.magnitude > 0 ? HUGE_VAL : 0.0;
  else if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return negative ? -d : d;
}

// A count for the page: whole, halves away from zero, and never beyond what
// the field holds however large the unit's figure.
std::optional<std::uint64_t> rounded(const std::optional<double>& d) {
  if (!d) return std::nullopt;
  return json::saturate_u64(std::round(*d));
}

json::Value or_null(const std::optional<std::string>& v) {
  if (!v) return nullptr;
  return *v;
}
json::Value or_null(const std::optional<std::uint64_t>& v) {
  if (!v) return nullptr;
  return *v;
}
json::Value or_null(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return nullptr;
  return *v;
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
  v["version"] = or_null(version);
  v["tracks"] = or_null(tracks);
  v["albums"] = or_null(albums);
  v["artists"] = or_null(artists);
  json::Value f = json::Value::array();
  for (const auto& [label, count] : formats) f.push_back(json::Value::array({label, count}));
  v["formats"] = std::move(f);
  v["capacityGb"] = or_null(capacityGb);
  v["usedGb"] = or_null(usedGb);
  v["usbTracks"] = or_null(usbTracks);
  v["usbAlbums"] = or_null(usbAlbums);
  v["usbArtists"] = or_null(usbArtists);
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
  if (const json::Value* v = field(reply, "version"); v && v->is_string()) {
    const std::string_view t = text::trim_white_space(v->get_ref<const std::string&>());
    if (!t.empty()) info.version = std::string(t);
  }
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
