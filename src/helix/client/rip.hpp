#pragma once
// Starting a CD rip on a B-series unit: the names the page chose, the
// one-part form upload the unit takes them in, and what the unit did.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace helix::client {

struct RipRequest {
  std::string artist;
  std::string album;
  std::optional<std::string> art;  // a cover address for the unit, passed on unchanged
  std::vector<std::string> tracks;  // one name per track, in disc order
  std::optional<std::uint32_t> index;  // the unit's own lookup match to fall back to

  bool operator==(const RipRequest&) const = default;
};

// Reads an object with those keys (others ignored) or a list of four or five
// values in field order.
std::optional<std::string> decode_value(const json::Value& v, RipRequest& out);

struct RipStarted {
  bool withNames = false;  // false: the unit ripped with its own lookup match

  json::Value to_json() const;
};

inline constexpr std::string_view RIP_BOUNDARY = "----DorvaneRipBoundary";
inline constexpr std::string_view RIP_CGI = "b2cgi.fcgi";

// The names as they are sent: artist and album cleaned, each track name
// cleaned or, when nothing is left of it, "Track n". None when the artist or
// the album cleans to nothing. The track count is not judged here.
struct RipNames {
  std::string artist;
  std::string album;
  std::vector<std::string> tracks;
};
std::optional<RipNames> rip_names(const RipRequest& request);

// The compact JSON the unit reads: artist, album, art ("" for none), tracks.
std::string rip_json(const RipNames& names, const std::optional<std::string>& art);
// The multipart body carrying that JSON as the one part "rip".
std::string rip_body(std::string_view json_text);
// "multipart/form-data; boundary=…".
std::string rip_content_type();

}  // namespace helix::client
