#pragma once
// Loading one picture from a public web address, for the page, which never
// loads web addresses itself.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address.hpp>

#include "outside/http.hpp"
#include "pictures/error.hpp"
#include "pictures/web_url.hpp"

namespace web_images {

// 8 MiB: a picture is held in memory whole.
inline constexpr std::size_t MAX_PICTURE = 8 * 1024 * 1024;
// Redirects followed at most; a fifth is refused.
inline constexpr long MAX_REDIRECTS = 4;

// The picture client's settings. The defaults are the program's; tests
// shorten the time-out, add their CA, resolve test names to loopback and
// count one loopback address as public.
struct Settings {
  std::chrono::milliseconds timeout{15000};
  std::string user_agent = outside::user_agent(outside::WEB_ADDRESS);
  std::string ca_file;
  std::vector<std::string> resolve;
  std::vector<boost::asio::ip::address> also_public;
};

// The address rule of the picture client, asked for every address it is
// about to dial: only public ones, whatever name, redirect or resolver
// answer led there.
struct PublicOnly {
  std::vector<boost::asio::ip::address> also_public;
  bool operator()(const boost::asio::ip::address& address) const;
};

// The picture client: one GET of a picture with every setting the client has
// (no proxy at all, PublicOnly, the cap, redirects handed back), sent through
// the program's one outside-HTTP layer, which pools connections.
outside::Request web_image_client(const WebUrl& url, const Settings& settings);

// The final answer's head, judged before its body: its status, then its
// content type, then its declared length. None: read the body.
std::optional<WebImageError> judge_head(const outside::Head& head);

// Parses, checks and loads the picture at `url`, following at most
// MAX_REDIRECTS redirects, each target read and checked like `url` itself.
boost::asio::awaitable<std::expected<std::vector<std::uint8_t>, WebImageError>> load(
    outside::Http& http, std::string_view url, const Settings& settings);

}  // namespace web_images
