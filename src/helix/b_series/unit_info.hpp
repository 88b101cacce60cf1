#pragma once
// The B-series unit's information page ("getWebInfo"): firmware, library and
// disk figures. Units write the figures as numbers or as texts with a unit
// after them, under keys whose spelling changed between firmwares.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace helix::b_series {

struct UnitInfo {
  std::optional<std::string> version;
  std::optional<std::uint64_t> tracks;
  std::optional<std::uint64_t> albums;
  std::optional<std::uint64_t> artists;
  // (label, count) for each audio format the unit counted, WAV first.
  std::vector<std::pair<std::string, std::uint64_t>> formats;
  std::optional<double> capacityGb;
  std::optional<double> usedGb;
  std::optional<std::uint64_t> usbTracks;
  std::optional<std::uint64_t> usbAlbums;
  std::optional<std::uint64_t> usbArtists;
  // The whole reply for the device report, less the unit's own address.
  json::Value raw;

  // Fields in declaration order; formats as two-element arrays, absent
  // values as null.
  json::Value to_json() const;
  bool operator==(const UnitInfo&) const = default;
};

// The first of `keys` in `reply` that holds a number, or a text reading as
// one (trailing "G", "B" and "b" ignored, so "931.5 GB" reads), decides:
// its value when finite and not negative, otherwise none.
std::optional<double> info_number(const json::Value& reply, std::span<const std::string_view> keys);
std::optional<double> info_number(const json::Value& reply,
                                  std::initializer_list<std::string_view> keys);

// None when the reply is not a JSON object.
std::optional<UnitInfo> unit_info_from_json(const json::Value& reply);

}  // namespace helix::b_series
