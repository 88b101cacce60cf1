/*
 * Turns typed text into a host and port, and writes the pair back out as URL text or JSON. Parsing
 * narrows one view of the text step by step, scheme first, then path, then port, until only the
 * host is left for valid_host; the first step that fails decides which AddrError comes back. The
 * JSON route skips these steps and checks only types and the port's range. The two JSON writers
 * must keep the same members in the same order, since their texts have to match.
 */
#include "helix/model/device_addr.hpp"

#include <optional>

#include "helix/model/record.hpp"
#include "text/unicode.hpp"

namespace helix::model {

std::string AddrError::message() const {
  switch (kind) {
    case Kind::Empty:
      return "enter the Helix's address, for example 192.168.1.50";
    case Kind::Host:
      return "\"" + text + "\" is not a valid address";
    case Kind::Port:
      return "\"" + text + "\" is not a valid port";
  }
  return {};
}

namespace {
bool is_host_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '.' || c == '-';
}

// One or more digits after at most one "+", value 1 to 65535.
std::optional<std::uint16_t> parse_port(std::string_view p) {
  if (!p.empty() && p.front() == '+') p.remove_prefix(1);
  if (p.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return std::nullopt;
    // The limit is tested after each digit, so value never passes 655359 and cannot wrap: "65536"
    // is refused at its last digit, however many digits follow. Leading zeros are harmless, "0080"
    // reads as 80.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}
}  // namespace

bool DeviceAddr::valid_host(std::string_view h) {
  if (h.empty() || h.size() > 253) return false;
  for (char c : h)
    if (!is_host_byte(c)) return false;
  const auto edge = [](char c) { return c == '.' || c == '-'; };
  if (edge(h.front()) || edge(h.back())) return false;
  return h.find("..") == std::string_view::npos;
}

std::expected<DeviceAddr, AddrError> DeviceAddr::parse(std::string_view typed) {
  std::string_view t = text::trim_white_space(typed);
  std::string_view rest = t;
  if (const auto scheme = t.find("://"); scheme != std::string_view::npos) {
    const std::string_view name = t.substr(0, scheme);
    if (!(text::ascii_iequals(name, "http") || text::ascii_iequals(name, "https")))
      return std::unexpected(AddrError::host(std::string(t)));
    rest = t.substr(scheme + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.empty()) return std::unexpected(AddrError::empty());

  std::string_view host = rest;
  std::uint16_t port = 80;
  if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    const std::string_view p = rest.substr(colon + 1);
    const auto parsed = parse_port(p);
    if (!parsed) return std::unexpected(AddrError::port(std::string(p)));
    port = *parsed;
    host = rest.substr(0, colon);
  }
  if (!valid_host(host)) return std::unexpected(AddrError::host(std::string(host)));
  // Equality and the hash compare the host byte for byte, so lower-casing makes "BOX" and "box"
  // the same unit.
  return DeviceAddr{text::ascii_lower(host), port};
}

std::string DeviceAddr::fmt() const {
  if (port == 80) return host;
  return host + ":" + std::to_string(port);
}

json::Value DeviceAddr::to_json() const {
  json::Value v = json::Value::object();
  v["host"] = host;
  v["port"] = port;
  return v;
}

void DeviceAddr::write_json(std::string& out) const {
  record::ObjectText o(out);
  record::write_string(o.member("host"), host);
  record::write_unsigned(o.member("port"), port);
  o.close();
}

std::expected<DeviceAddr, std::string> DeviceAddr::from_json(const json::Value& v) {
  if (!v.is_object()) return std::unexpected("an address is an object");
  const auto host = v.find("host");
  const auto port = v.find("port");
  if (host == v.end() || !host->is_string()) return std::unexpected("missing field `host`");
  if (port == v.end() || !port->is_number()) return std::unexpected("missing field `port`");
  std::uint64_t p;
  // A signed integer also answers true to is_number_integer, so the stored type picks the getter;
  // 80.0 is a float and is refused.
  if (port->is_number_unsigned()) {
    p = port->get<std::uint64_t>();
  } else if (port->is_number_integer()) {
    if (port->get<std::int64_t>() < 0) return std::unexpected("port out of range");
    p = static_cast<std::uint64_t>(port->get<std::int64_t>());
  } else {
    return std::unexpected("port is not a whole number");
  }
  // The range is checked at 64 bits, before narrowing; otherwise 65616 would turn into port 80.
  if (p > 65535) return std::unexpected("port out of range");
  return DeviceAddr{host->get<std::string>(), static_cast<std::uint16_t>(p)};
}

}  // namespace helix::model
