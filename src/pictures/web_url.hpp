#pragma once
// A web address read the way a browser reads it, for the picture rules, so
// the host judged here is the host a browser would dial: backslashes as
// slashes, missing or extra slashes after the scheme, user info before the
// last "@", host names mapped to their ASCII form as browsers map them
// (full-width letters and dots, other scripts as "xn--" names), and a host
// written as a number in any of the IPv4 forms browsers accept
// ("2130706433", "0x7f.1", "127.1", "127.0.0.1.") turned into its dotted
// form. Only http and https addresses are read; the URL it gives back is
// written out in the one form every reader agrees on.
// Parsers only: text in, values out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace web_images {

struct WebUrl {
  std::string scheme;  // "http" or "https"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  // A name in ASCII lower case, dotted IPv4, or IPv6 in brackets
  // (compressed, lower case).
  std::string host;
  std::optional<std::uint16_t> port;  // none: the scheme's own
  std::vector<std::string> path;      // segments, percent-encoded
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  // The whole URL written out, as it is requested.
  std::string text;
};

// None: the text is no http or https URL.
std::optional<WebUrl> parse_web_url(std::string_view text);
// A URL that may be relative to `base` (as a redirect's Location is).
std::optional<WebUrl> parse_web_url(std::string_view text, const WebUrl& base);

// A host name (already percent-decoded, UTF-8) in the ASCII form browsers
// look up; none when browsers refuse it. Numbers are left as they are.
std::optional<std::string> domain_to_ascii(std::string_view domain);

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
