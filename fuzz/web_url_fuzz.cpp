// The picture URL rules on any text: parsing is stable (the URL it gives
// reads back as itself, also when the text is read as a redirect relative to
// a URL), a host taken as an IPv4 number comes out dotted, and whenever a
// URL is allowed, the host libcurl reads from the very text it is handed is
// a name or a public address, never a private one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include <boost/asio/ip/address.hpp>

#include "pictures/addresses.hpp"
#include "pictures/web_url.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::string_view unbracketed(std::string_view host) {
  if (host.starts_with('[') && host.ends_with(']')) return host.substr(1, host.size() - 2);
  return host;
}

// The host libcurl would dial for this text, when it reads one.
std::optional<std::string> curl_host(const std::string& text) {
  CURLU* u = curl_url();
  std::optional<std::string> host;
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* h = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
    curl_free(h);
  }
  curl_url_cleanup(u);
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  const auto number = web_images::parse_ipv4_host(in);
  if (number.kind == web_images::Ipv4Host::Kind::Address) {
    const auto again = web_images::parse_ipv4_host(number.address.to_string());
    check(again.kind == web_images::Ipv4Host::Kind::Address && again.address == number.address);
  }

  static const auto base = web_images::parse_web_url("http://pics.test:81/dir/page.png?q");
  if (const auto relative = web_images::parse_web_url(in, *base)) {
    const auto reread = web_images::parse_web_url(relative->text);
    check(reread && reread->text == relative->text);
  }

  const auto url = web_images::parse_web_url(in);
  if (!url) return 0;
  const auto reread = web_images::parse_web_url(url->text);
  check(reread && reread->text == url->text && reread->host == url->host && reread->scheme == url->scheme);
  if (!web_images::allowed(*url)) return 0;

  check(url->scheme == "http" || url->scheme == "https");
  boost::system::error_code ec;
  const auto literal = boost::asio::ip::make_address(unbracketed(url->host), ec);
  if (!ec) check(web_images::is_public_ip(literal));
  if (const auto seen = curl_host(url->text)) {
    const auto dialled = boost::asio::ip::make_address(unbracketed(*seen), ec);
    if (!ec) check(web_images::is_public_ip(dialled));
  }
  return 0;
}
