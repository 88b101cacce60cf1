#pragma once
// The disc lookup's client of MusicBrainz and the Cover Art Archive, on the
// outside-HTTP layer. Made anew for every lookup; its settings are values the
// caller passes, so tests point it at loopback.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "musicbrainz/matches.hpp"
#include "outside/http.hpp"

namespace musicbrainz {

struct Settings {
  std::string web_service = "https://musicbrainz.org";
  std::string cover_archive = "https://coverartarchive.org";
  std::string web_address{outside::WEB_ADDRESS};  // named in the User-Agent
  std::chrono::milliseconds timeout{12000};        // each request, redirects included
  long max_redirects = 5;
  // An answer is read up to this size; a larger one is unreadable.
  std::size_t body_cap = 8 * 1024 * 1024;
  std::string ca_file;                 // empty: the system's
  std::vector<std::string> resolve;    // libcurl resolve overrides, for tests
};

class Client {
 public:
  Client(outside::Http& http, Settings settings) : http_(http), settings_(std::move(settings)) {}

  // The releases MusicBrainz knows for the disc, with each cover still the
  // release id; none when it knows the disc not at all (404).
  boost::asio::awaitable<std::expected<std::vector<DiscMatch>, LookupError>> lookup(
      std::string disc_id);

  // The address of the release's front cover when the archive answers it
  // with a picture; none on any other outcome.
  boost::asio::awaitable<std::optional<std::string>> front_cover(std::string release_id);

  // The requests as sent, for tests.
  outside::Request lookup_request(std::string_view disc_id) const;
  outside::Request cover_request(std::string_view release_id) const;

 private:
  outside::Request base(outside::Method method, std::string url) const;
  outside::Http& http_;
  Settings settings_;
};

inline Client client(outside::Http& http, Settings settings) { return Client(http, std::move(settings)); }

}  // namespace musicbrainz
