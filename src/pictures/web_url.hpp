#pragma once
// A web address as a browser reads it, for the picture rules: the scheme in
// lower case, and a host that was written as a number in any of the IPv4
// forms browsers accept ("2130706433", "0x7f.1", "127.1") turned into its
// dotted form, so the address rules and the transfer see the same host.
// Parsers only: text in, values out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/ip/address.hpp>

namespace web_images {

struct WebUrl {
  std::string scheme;  // lower case
  // The host as written in a URL: a name in lower case, dotted IPv4, or
  // IPv6 in brackets; empty when the URL has none.
  std::string host;
  // The whole URL with that scheme and host, as it is requested.
  std::string text;
};

// None: the text is not a URL.
std::optional<WebUrl> parse_web_url(std::string_view text);

// A host in the IPv4 forms of the URL rules: decimal, 0x hexadecimal or
// leading-0 octal numbers, one to four of them.
struct Ipv4Host {
  enum class Kind : std::uint8_t {
    Name,     // not a number: the host is a name
    Address,  // `address` holds it
    Invalid,  // looks like a number but is none, so the URL is no URL
  };
  Kind kind = Kind::Name;
  boost::asio::ip::address_v4 address;
};
Ipv4Host parse_ipv4_host(std::string_view host);

// Whether a picture may be requested from this URL at all: http or https, a
// host, and a host written as an address must be public. A name passes here;
// it is judged when its addresses are dialled. `also_public` counts a few
// more addresses as public (tests use one loopback address).
bool allowed(const WebUrl& url, std::span<const boost::asio::ip::address> also_public = {});

}  // namespace web_images
