#pragma once
// Which API a unit answers: the Helix path-style one, or a B-series CGI
// endpoint whose file name differs from unit to unit.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace helix::client {

// The B-series endpoint names, in the order they are probed. Units in the
// field answer under either spelling, so both are tried.
inline constexpr std::array<std::string_view, 2> B_SERIES_CGI_NAMES{"b2gci.fcgi", "b2cgi.fcgi"};

struct Protocol {
  // The CGI file name of a B-series unit; none for a Helix. A unit never
  // identified has no Protocol at all and is spoken to like a Helix.
  std::optional<std::string> cgi;

  static const Protocol Helix;
  static Protocol BSeries(std::string_view cgi) { return Protocol{std::string(cgi)}; }

  bool b_series() const { return cgi.has_value(); }
  bool operator==(const Protocol&) const = default;
};

inline const Protocol Protocol::Helix{};

}  // namespace helix::client
