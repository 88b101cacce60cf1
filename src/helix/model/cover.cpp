/*
 * Decides whether a cover reference is fetched from the unit by path or from the web by its full
 * address. The host in the reference is compared with the unit's address or, when that is not
 * given, tested for being a local IPv4 address. The resulting Cover has at most one of its two
 * fields set.
 */
#include "helix/model/cover.hpp"

#include <array>
#include <cstdint>

#include "helix/model/readers.hpp"
#include "text/unicode.hpp"

namespace helix::model {

namespace {

// Four decimal parts of 0 to 255, no leading zeros (so "010" is no address
// rather than an octal one).
std::optional<std::array<std::uint8_t, 4>> dotted_ipv4(std::string_view s) {
  std::array<std::uint8_t, 4> parts{};
  for (std::size_t i = 0; i < 4; ++i) {
    // The last part takes all that is left, so "1.2.3.4.5" fails on the dot in "4.5".
    const std::size_t dot = i < 3 ? s.find('.') : s.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view part = s.substr(0, dot);
    // Three digits at most keep value below 1000, so the sum cannot overflow.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0'))
      return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    parts[i] = static_cast<std::uint8_t>(value);
    s = i < 3 ? s.substr(dot + 1) : std::string_view{};
  }
  return parts;
}

// Link-local 169.254.x.x counts here as well. A host name is not looked up and gives false.
bool private_ipv4(std::string_view host) {
  const auto a = dotted_ipv4(host);
  if (!a) return false;
  const unsigned p0 = (*a)[0], p1 = (*a)[1];
  return p0 == 10 || (p0 == 172 && p1 >= 16 && p1 <= 31) || (p0 == 192 && p1 == 168) ||
         (p0 == 169 && p1 == 254);
}

}  // namespace

bool art_on_unit(std::string_view art, std::optional<std::string_view> ip) {
  const std::size_t scheme = art.find("://");
  // Text without a scheme is taken as a path on the unit.
  if (scheme == std::string_view::npos) return true;
  std::string_view host = art.substr(scheme + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.find_first_not_of("0123456789") == std::string_view::npos)
      host = host.substr(0, colon);
  }
  if (ip) return host == *ip;
  return host.empty() || private_ipv4(host);
}

std::optional<std::string> art_path(std::string_view art) {
  std::string_view rest = art;
  if (const std::size_t scheme = art.find("://"); scheme != std::string_view::npos) {
    const std::size_t slash = art.find('/', scheme + 3);
    if (slash == std::string_view::npos) return std::nullopt;
    rest = art.substr(slash);
  }
  rest = text::trim_white_space(rest);
  std::string path;
  if (!rest.starts_with('/')) path.push_back('/');
  path.append(rest);
  const std::string_view last = std::string_view(path).substr(path.rfind('/') + 1);
  // "/covers/" and "/covers/.jpg" have no file name before the extension, so they count as no
  // cover.
  if (last.empty() || last.front() == '.') return std::nullopt;
  return path;
}

Cover cover_of(const std::optional<std::string>& art, std::optional<std::string_view> ip) {
  if (!art) return {};
  // A reference to the unit without a usable path ends here with both fields empty; it does not
  // fall through to the web case.
  if (art_on_unit(*art, ip)) return {art_path(*art), std::nullopt};
  if (begins_with_web_scheme(*art)) return {std::nullopt, *art};
  return {};
}

}  // namespace helix::model
