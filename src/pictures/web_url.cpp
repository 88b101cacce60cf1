#include "pictures/web_url.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

#include <idn2.h>

#include "pictures/addresses.hpp"
#include "text/unicode.hpp"

namespace web_images {

namespace {

// Folds ASCII letters only and ignores the locale; bytes from 0x80 up pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
// In http and https a backslash is a slash.
bool slash(char c) { return c == '/' || c == '\\'; }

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
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    unsigned d;
    if (digit(c)) d = static_cast<unsigned>(c - '0');
    else if (radix == 16 && hex_digit(c)) d = static_cast<unsigned>(lower(c) - 'a' + 10);
    else return std::nullopt;
    if (d >= radix) return std::nullopt;
    value = std::min<std::uint64_t>(value * radix + d, std::uint64_t{1} << 40);
  }
  return value;
}

bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), digit)) return true;
  return ipv4_number(last).has_value();
}

// Code points a host name may not hold, in its ASCII form.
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

// Which bytes each part of a URL writes as %XX: controls and every byte
// past ASCII everywhere, and the ones that would end or change that part.
enum class Part : std::uint8_t { Userinfo, Path, Query, Fragment };

bool encoded_in(unsigned char c, Part part) {
  if (c < 0x21 || c > 0x7e) return true;
  std::string_view more;
  switch (part) {
    case Part::Userinfo: more = "\"#<>?^`{}/:;=@[\\]|"; break;
    case Part::Path: more = "\"#<>?^`{}"; break;
    case Part::Query: more = "\"#<>'"; break;
    case Part::Fragment: more = "\"<>`"; break;
  }
  return more.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string percent_encoded(std::string_view s, Part part) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (!encoded_in(c, part)) {
      out.push_back(ch);
      continue;
    }
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 15];
  }
  return out;
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) && hex_digit(s[i + 2])) {
      out.push_back(static_cast<char>(std::strtoul(std::string(s.substr(i + 1, 2)).c_str(), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::optional<std::string> ipv6_host(std::string_view inner) {
  if (inner.empty() ||
      !std::all_of(inner.begin(), inner.end(), [](char c) { return hex_digit(c) || c == ':' || c == '.'; }))
    return std::nullopt;
  unsigned char b[16];
  if (::inet_pton(AF_INET6, std::string(inner).c_str(), b) != 1) return std::nullopt;
  std::uint16_t g[8];
  for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
  // The first longest run of two or more zero groups is written "::".
  int start = -1, length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && g[j] == 0) ++j;
    if (j - i > length) start = i, length = j - i;
    i = j == i ? i + 1 : j;
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == start) {
      out += i == 0 ? "::" : ":";
      i += length - 1;
      continue;
    }
    bool any = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int d = (g[i] >> shift) & 15;
      if (d || any || shift == 0) out += HEX[d], any = true;
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

std::optional<std::string> read_host(std::string_view text) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']')) return std::nullopt;
    return ipv6_host(text.substr(1, text.size() - 2));
  }
  auto name = domain_to_ascii(percent_decoded(text));
  if (!name || std::any_of(name->begin(), name->end(), forbidden_in_host)) return std::nullopt;
  const auto number = parse_ipv4_host(*name);
  if (number.kind == Ipv4Host::Kind::Invalid) return std::nullopt;
  if (number.kind == Ipv4Host::Kind::Address) return number.address.to_string();
  return name;
}

// From just past the slashes to the end of the authority: user info before
// the last "@", then the host, then the port after a colon outside brackets.
bool read_authority(std::string_view& rest, WebUrl& url) {
  auto authority = rest.substr(0, rest.find_first_of("/\\?#"));
  rest.remove_prefix(authority.size());
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const auto userinfo = authority.substr(0, at);
    const auto colon = userinfo.find(':');
    url.username = percent_encoded(userinfo.substr(0, colon), Part::Userinfo);
    if (colon != std::string_view::npos) url.password = percent_encoded(userinfo.substr(colon + 1), Part::Userinfo);
    authority.remove_prefix(at + 1);
  }
  bool bracketed = false;
  std::size_t colon = authority.size();
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') bracketed = true;
    else if (authority[i] == ']') bracketed = false;
    else if (authority[i] == ':' && !bracketed) {
      colon = i;
      break;
    }
  }
  const auto host_text = authority.substr(0, colon);
  if (host_text.empty()) return false;
  auto host = read_host(host_text);
  if (!host) return false;
  url.host = std::move(*host);
  if (colon == authority.size()) return true;
  const auto port = authority.substr(colon + 1);
  if (!std::all_of(port.begin(), port.end(), digit)) return false;
  if (port.empty()) return true;
  std::uint32_t value = 0;
  for (char c : port) value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 70000);
  if (value > 65535) return false;
  if (value != (url.scheme == "https" ? 443u : 80u)) url.port = static_cast<std::uint16_t>(value);
  return true;
}

bool single_dot(std::string_view s) { return s == "." || text::ascii_lower(s) == "%2e"; }
bool double_dot(std::string_view s) {
  const auto l = text::ascii_lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Path segments up to a "?" or "#", onto the ones already there; "." and
// ".." segments are resolved as they come.
void read_path(std::string_view& rest, std::vector<std::string>& path) {
  const auto text = rest.substr(0, rest.find_first_of("?#"));
  rest.remove_prefix(text.size());
  std::size_t start = 0;
  for (;;) {
    const auto stop = text.find_first_of("/\\", start);
    const bool last = stop == std::string_view::npos;
    const auto segment = text.substr(start, last ? std::string_view::npos : stop - start);
    if (double_dot(segment)) {
      if (!path.empty()) path.pop_back();
      if (last) path.emplace_back();
    } else if (single_dot(segment)) {
      if (last) path.emplace_back();
    } else {
      path.push_back(percent_encoded(segment, Part::Path));
    }
    if (last) return;
    start = stop + 1;
  }
}

void read_query_and_fragment(std::string_view rest, WebUrl& url) {
  if (rest.starts_with('?')) {
    const auto query = rest.substr(1, rest.find('#') == std::string_view::npos ? std::string_view::npos
                                                                                : rest.find('#') - 1);
    url.query = percent_encoded(query, Part::Query);
    rest.remove_prefix(1 + query.size());
  }
  if (rest.starts_with('#')) url.fragment = percent_encoded(rest.substr(1), Part::Fragment);
}

// Everything after the scheme of a URL that names its own host: any
// number of slashes (none, one, or a mix with backslashes), the authority,
// the path, the query and the fragment.
bool read_from_authority(std::string_view rest, WebUrl& url) {
  while (!rest.empty() && slash(rest.front())) rest.remove_prefix(1);
  if (!read_authority(rest, url)) return false;
  if (!rest.empty() && slash(rest.front())) rest.remove_prefix(1);
  read_path(rest, url.path);
  read_query_and_fragment(rest, url);
  return true;
}

// What a URL without a host of its own takes from its base.
bool read_relative(std::string_view rest, const WebUrl& base, WebUrl& url) {
  if (rest.size() >= 2 && slash(rest[0]) && slash(rest[1])) return read_from_authority(rest, url);
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.port = base.port;
  if (rest.empty() || rest.front() == '?' || rest.front() == '#') {
    url.path = base.path;
    if (rest.empty() || rest.front() == '#') url.query = base.query;
    read_query_and_fragment(rest, url);
    return true;
  }
  if (slash(rest.front())) {
    rest.remove_prefix(1);
  } else {
    url.path = base.path;
    if (!url.path.empty()) url.path.pop_back();
  }
  read_path(rest, url.path);
  read_query_and_fragment(rest, url);
  return true;
}

void write_out(WebUrl& url) {
  std::string& t = url.text;
  t = url.scheme + "://";
  if (!url.username.empty() || !url.password.empty()) {
    t += url.username;
    if (!url.password.empty()) t += ":" + url.password;
    t += '@';
  }
  t += url.host;
  if (url.port) t += ":" + std::to_string(*url.port);
  if (url.path.empty()) t += '/';
  for (const auto& segment : url.path) t += "/" + segment;
  if (url.query) t += "?" + *url.query;
  if (url.fragment) t += "#" + *url.fragment;
}

std::optional<WebUrl> parse(std::string_view input, const WebUrl* base) {
  const std::string text = cleaned(input);
  std::string_view rest = text;
  std::optional<std::string> scheme;
  if (!rest.empty() && alpha(rest.front())) {
    const auto end = std::find_if_not(rest.begin(), rest.end(), [](char c) {
      return alpha(c) || digit(c) || c == '+' || c == '-' || c == '.';
    });
    if (end != rest.end() && *end == ':') {
      scheme = text::ascii_lower(std::string_view(rest.begin(), end));
      rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()) + 1);
    }
  }
  if (!scheme && !base) return std::nullopt;
  WebUrl url;
  url.scheme = scheme ? *scheme : base->scheme;
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  // "http:x" against an http base is relative; with no base, or another
  // scheme, "x" is the host.
  const bool ok = base && base->scheme == url.scheme ? read_relative(rest, *base, url)
                                                     : read_from_authority(rest, url);
  if (!ok) return std::nullopt;
  write_out(url);
  return url;
}

// The name libidn2 looks up for `name` under the browsers' mapping (UTS #46,
// nontransitional); none when it refuses the name.
std::optional<std::string> idna_lookup(const std::string& name) {
  char* out = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(name.c_str()),
                                reinterpret_cast<std::uint8_t**>(&out), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  std::optional<std::string> result;
  if (rc == IDN2_OK && out && *out) result = out;
  idn2_free(out);
  return result;
}

// libidn2 keeps an "xn--" label that decodes to a name no mapping gives,
// such as "xn--lsh", which decodes to U+2480 (mapped to "(13)"); a browser
// takes such a label only when mapping what it decodes to gives it back.
bool round_trips(std::string_view label) {
  char* decoded = nullptr;
  const int rc = idn2_to_unicode_8z8z(std::string(label).c_str(), &decoded, 0);
  std::optional<std::string> again;
  if (rc == IDN2_OK && decoded) again = idna_lookup(decoded);
  idn2_free(decoded);
  return again == label;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const bool ascii = std::none_of(domain.begin(), domain.end(), [](char c) { return c & 0x80; });
  std::string name = ascii ? text::ascii_lower(domain) : std::string(domain);
  const auto labels = split_dots(name);
  const bool punycode = std::any_of(labels.begin(), labels.end(), [](std::string_view l) {
    return l.starts_with("xn--");
  });
  // Plain ASCII needs no mapping; "xn--" labels must decode to valid names.
  if (ascii && !punycode) return name.empty() ? std::nullopt : std::optional(name);
  auto result = idna_lookup(name);
  if (!result) return std::nullopt;
  for (auto label : split_dots(*result))
    if (label.starts_with("xn--") && !round_trips(label)) return std::nullopt;
  return result;
}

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

std::optional<WebUrl> parse_web_url(std::string_view text) { return parse(text, nullptr); }

std::optional<WebUrl> parse_web_url(std::string_view text, const WebUrl& base) { return parse(text, &base); }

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
