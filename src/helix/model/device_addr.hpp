#pragma once
// The address of one unit: the identity of a unit everywhere in the program.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "json/json.hpp"

namespace helix::model {

// Why a text is not a unit address. The messages are lower-case phrases
// without a full stop; they reach the page as "invalid" errors.
struct AddrError {
  enum class Kind : std::uint8_t { Empty, Host, Port };
  Kind kind;
  std::string text;  // the offending host or port text, as typed

  static AddrError empty() { return {Kind::Empty, {}}; }
  static AddrError host(std::string t) { return {Kind::Host, std::move(t)}; }
  static AddrError port(std::string t) { return {Kind::Port, std::move(t)}; }

  std::string message() const;
  bool operator==(const AddrError&) const = default;
};

struct DeviceAddr {
  std::string host;  // lower-case letters, digits, "." and "-"
  std::uint16_t port = 80;

  // Turns typed text into an address: trims, drops an http(s) scheme and any
  // path, query or fragment, takes the port after the last colon.
  static std::expected<DeviceAddr, AddrError> parse(std::string_view typed);

  // The host rule of parse, for values read back from elsewhere.
  static bool valid_host(std::string_view host);

  // The host alone on port 80, else host:port. Used in URLs and messages.
  std::string fmt() const;

  json::Value to_json() const;
  // Appends the text of json::dump(to_json()) to `out`.
  void write_json(std::string& out) const;
  // Both keys required, other keys ignored, port a whole number 0 to 65535;
  // the host is taken as written.
  static std::expected<DeviceAddr, std::string> from_json(const json::Value& v);

  bool operator==(const DeviceAddr&) const = default;
};

}  // namespace helix::model

template <>
struct std::hash<helix::model::DeviceAddr> {
  std::size_t operator()(const helix::model::DeviceAddr& a) const noexcept {
    const std::size_t h = std::hash<std::string>{}(a.host);
    return h ^ (std::hash<std::uint16_t>{}(a.port) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};
