/*
 * Turns the text of a web address into one normal form and decides from it whether a picture may
 * be fetched. The text is cleaned, parsed by Boost.URL and, if the parser cut the host short,
 * parsed again around a placeholder host. The host is then decoded, checked and tried as an IPv4
 * number, and the result goes back into the URL. Scheme, host and full text therefore describe the
 * same target when allowed() judges them, which holds only for a WebUrl made by parse_web_url().
 */
#include "pictures/web_url.hpp"

#include <algorithm>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "pictures/addresses.hpp"

namespace web_images {

namespace {

// Folds ASCII letters only and ignores the locale; bytes from 0x80 up pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// The result has at least one part, so back() on it is valid even for empty text, which gives one
// empty part. "1.2." gives "1", "2" and "". The parts are views into the caller's text and must
// not outlive it.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

// One number of an IPv4 host; none when it is no number. Values beyond
// 32 bits are capped, since any of them makes the host invalid.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // A bare "0x" leaves no digits and so counts as zero. A single "0" takes neither prefix branch
    // and is read as decimal.
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (radix == 16 && lower(c) >= 'a' && lower(c) <= 'f') digit = static_cast<unsigned>(lower(c) - 'a' + 10);
    else return std::nullopt;
    if (digit >= radix) return std::nullopt;
    // The cap of 2^40 lies above every limit parse_ipv4_host() tests, so a capped value is still
    // refused there, and 2^40 * 16 + 15 fits easily in 64 bits however long the digits run.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
  }
  return value;
}

// Only the last part decides, after one trailing dot is dropped: "1.2.3.4." and "example.0x1"
// count as numbers, "1.example" does not.
bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  return ipv4_number(last).has_value();
}

// Code points a host name may not hold (besides controls and non-ASCII
// bytes, which are judged apart).
bool forbidden_in_host(char c) {
  static constexpr std::string_view FORBIDDEN = " #%/:<>?@[\\]^|";
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || FORBIDDEN.find(c) != std::string_view::npos;
}

// Leading and trailing controls and spaces go; tabs and line breaks
// anywhere go, as a browser drops them.
std::string cleaned(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

// Boost.URL 1.81 reads a dotted-number prefix of a longer host
// ("1.2.3.4.5", "127.0.0.1.example") as an IPv4 host and the rest as path.
// Such a URL is parsed again with a stand-in host, and the host's own text is
// taken from the authority.
struct Rebuilt {
  std::string text;
  std::string host;  // as written, still percent-encoded
};
std::optional<Rebuilt> with_stand_in_host(std::string_view text) {
  auto start = text.find("://");
  if (start == std::string_view::npos) return std::nullopt;
  start += 3;
  auto end = text.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = text.size();
  const auto authority = text.substr(start, end - start);
  // The last "@" ends the user info; its "@" stays with it, so that joining the pieces restores
  // the authority.
  const auto at = authority.rfind('@');
  const auto userinfo = at == std::string_view::npos ? std::string_view{} : authority.substr(0, at + 1);
  const auto host_port = authority.substr(userinfo.size());
  // A bracketed host holds colons of its own, so the port split below would cut it in the wrong
  // place.
  if (host_port.starts_with('[')) return std::nullopt;
  const auto colon = host_port.find(':');
  const auto host = host_port.substr(0, colon);
  const auto port = colon == std::string_view::npos ? std::string_view{} : host_port.substr(colon);
  return Rebuilt{std::string(text.substr(0, start)) + std::string(userinfo) + "stand-in.invalid" +
                     std::string(port) + std::string(text.substr(end)),
                 std::string(host)};
}

}  // namespace

// The last number fills all bytes the earlier ones leave free. "127.1" has two numbers, so the
// last may use three bytes, and the value is 127 * 2^24 + 1 = 2130706433, which is 127.0.0.1.
Ipv4Host parse_ipv4_host(std::string_view host) {
  if (host.empty() || !ends_in_a_number(host)) return {};
  auto parts = split_dots(host);
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  Ipv4Host invalid{Ipv4Host::Kind::Invalid, {}};
  if (parts.size() > 4) return invalid;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return invalid;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return invalid;
  const unsigned spare = static_cast<unsigned>(5 - numbers.size());
  // With four numbers one byte is spare and the limit is 256; with a single number four are spare
  // and it is 2^32. The 64-bit shift is needed for that last case.
  if (numbers.back() >= (std::uint64_t{1} << (8 * spare))) return invalid;
  std::uint64_t value = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) value += numbers[i] << (8 * (3 - i));
  return {Ipv4Host::Kind::Address, boost::asio::ip::address_v4(static_cast<std::uint32_t>(value))};
}

std::optional<WebUrl> parse_web_url(std::string_view input) {
  // The parse result only views this string, so it must stay alive until the URL is copied below.
  const std::string text = cleaned(input);
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::nullopt;
  auto path_is_split_off = [](const boost::urls::url_view& u) {
    return u.has_authority() && !u.encoded_path().empty() && !u.encoded_path().starts_with('/');
  };
  std::optional<Rebuilt> rebuilt;
  if (path_is_split_off(*parsed)) {
    rebuilt = with_stand_in_host(text);
    if (!rebuilt) return std::nullopt;
    parsed = boost::urls::parse_uri(rebuilt->text);
    if (!parsed || path_is_split_off(*parsed)) return std::nullopt;
  }
  // An owning copy, since the setters below change the URL and the parsed view cannot be edited.
  boost::urls::url url(*parsed);
  url.set_scheme(lowered(url.scheme()));
  // The order matters: the empty and length tests keep std::stoul from throwing on no digits or on
  // a number too large for it.
  if (url.has_port() && (url.port().empty() || url.port().size() > 5 || std::stoul(url.port()) > 65535))
    return std::nullopt;

  WebUrl out;
  out.scheme = url.scheme();
  switch (url.host_type()) {
    case boost::urls::host_type::none:
      break;
    case boost::urls::host_type::ipv6:
      out.host = "[" + std::string(url.encoded_host_address()) + "]";
      break;
    case boost::urls::host_type::ipvfuture:
      return std::nullopt;
    case boost::urls::host_type::ipv4:
    case boost::urls::host_type::name: {
      // The host's own text, not the parser's reading of it: a dotted
      // prefix of a longer host is no IPv4 address.
      std::string name;
      if (rebuilt) {
        auto encoded = boost::urls::make_pct_string_view(rebuilt->host);
        if (!encoded) return std::nullopt;
        name = lowered(encoded->decode());
      } else {
        // Decoding comes before the checks, so an escaped separator is seen for what it is:
        // "a%2Fb" becomes "a/b" and is refused.
        name = lowered(url.encoded_host().decode());
      }
      if (std::any_of(name.begin(), name.end(), forbidden_in_host)) return std::nullopt;
      const auto number = parse_ipv4_host(name);
      if (number.kind == Ipv4Host::Kind::Invalid) return std::nullopt;
      if (number.kind == Ipv4Host::Kind::Address) {
        // Writing the host back keeps the text equal to out.host, and in a rebuilt URL it also
        // removes the placeholder, as set_host() does for names.
        url.set_host_ipv4(boost::urls::ipv4_address(number.address.to_uint()));
        out.host = number.address.to_string();
      } else {
        url.set_host(name);
        out.host = name;
      }
      break;
    }
  }
  out.text = url.buffer();
  return out;
}

bool allowed(const WebUrl& url, std::span<const boost::asio::ip::address> also_public) {
  if (url.scheme != "https" && url.scheme != "http") return false;
  std::string_view host = url.host;
  // make_address() reads IPv6 without the brackets that WebUrl::host carries.
  if (host.starts_with('[')) host.remove_prefix(1);
  if (host.ends_with(']')) host.remove_suffix(1);
  if (host.empty()) return false;
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec) return true;  // a name: judged when dialled
  return is_public_ip(address) ||
         std::find(also_public.begin(), also_public.end(), address) != also_public.end();
}

}  // namespace web_images
