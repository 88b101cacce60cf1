/*
 * Decides which addresses may be fetched and builds the address of the update check. A feed
 * address goes through endpoint, which applies may_fetch and the path rule and yields an owned
 * URL; check_url then copies a feed address and appends the query. Host names are compared as
 * text, with no lookup.
 */
#include "updates/feed.hpp"

#include <cctype>
#include <string>

#include <boost/asio/ip/address.hpp>
#include <boost/url/parse.hpp>

#include "updates/build_settings.hpp"

namespace updates {

namespace {

bool loopback_host(const boost::urls::url_view& url) {
  if (url.host_type() == boost::urls::host_type::name) return url.host() == "localhost";
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(url.host_address(), ec);
  return !ec && address.is_loopback();
}

// Form encoding: a bare "+" would read back as a space, so everything but
// the unreserved characters is escaped.
std::string form_value(std::string_view value) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  // With unsigned char, c >> 4 stays within 0 to 15. "1.0+b" becomes "1.0%2Bb", as "+" is 0x2B.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

}  // namespace

bool may_fetch(const boost::urls::url_view& url) {
  if (!url.has_authority() || url.host().empty() || url.has_userinfo()) return false;
  if (url.scheme_id() == boost::urls::scheme::https) return true;
  return url.scheme_id() == boost::urls::scheme::http && loopback_host(url);
}

bool loopback_only(const boost::urls::url_view& url) {
  // Tests the scheme alone, so the answer has meaning only for addresses that may_fetch lets
  // through.
  return url.scheme_id() != boost::urls::scheme::https;
}

std::optional<boost::urls::url> endpoint(std::string_view feed) {
  auto parsed = boost::urls::parse_absolute_uri(feed);
  if (!parsed || !may_fetch(*parsed) || !parsed->encoded_path().ends_with("/latest.json") ||
      parsed->has_query() || parsed->has_fragment())
    return std::nullopt;
  // The parsed view points into feed's characters; the copy owns its text and can outlive them.
  return boost::urls::url(*parsed);
}

std::optional<boost::urls::url> endpoint() { return endpoint(BUILD_FEED); }

bool is_own(const std::optional<std::filesystem::path>& data_folder) {
  if (!data_folder || data_folder->empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(*data_folder / "own-device", ec);
}

boost::urls::url check_url(const boost::urls::url_view& feed, bool own, std::string_view version) {
  boost::urls::url url(feed);
  // These parameters are taken as already encoded, so a %2B from form_value is not escaped a
  // second time.
  url.encoded_params().append({"os", "linux"});
  url.encoded_params().append({"v", form_value(version)});
  if (own) url.encoded_params().append({"own", "1"});
  return url;
}

}  // namespace updates
