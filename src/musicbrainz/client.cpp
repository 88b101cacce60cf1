/*
 * Builds the two outside requests, sends them through the shared HTTP layer, and reduces their
 * outcomes to values. lookup tells failures apart by kind, because its caller can report them;
 * front_cover folds them all into an empty result. Both requests start from base, so the timeout,
 * redirect limit and certificate settings are the same for each.
 */
#include "musicbrainz/client.hpp"

#include "text/unicode.hpp"

namespace musicbrainz {

namespace asio = boost::asio;

outside::Request Client::base(outside::Method method, std::string url) const {
  outside::Request r;
  r.method = method;
  r.url = std::move(url);
  r.user_agent = outside::user_agent(settings_.web_address);
  r.timeout = settings_.timeout;
  r.max_redirects = settings_.max_redirects;
  r.ca_file = settings_.ca_file;
  r.resolve = settings_.resolve;
  return r;
}

// The id goes into the path unescaped, so it must already have the form is_disc_id accepts.
outside::Request Client::lookup_request(std::string_view disc_id) const {
  outside::Request r = base(outside::Method::Get, settings_.web_service + "/ws/2/discid/" +
                                                      std::string(disc_id) +
                                                      "?inc=recordings+artist-credits&fmt=json");
  r.headers = {"Accept: application/json"};
  r.body_cap = settings_.body_cap;
  return r;
}

// HEAD is enough here: the status and content type decide, and the picture itself is not needed.
outside::Request Client::cover_request(std::string_view release_id) const {
  return base(outside::Method::Head,
              settings_.cover_archive + "/release/" + std::string(release_id) + "/front-500");
}

// disc_id is taken by value because it is needed again after the suspension, to choose the medium.
asio::awaitable<std::expected<std::vector<DiscMatch>, LookupError>> Client::lookup(std::string disc_id) {
  auto answer = co_await http_.fetch(lookup_request(disc_id));
  if (!answer) {
    // A body past the cap is one Dorvane will not read, not one that never came.
    if (answer.error().kind == outside::Error::Kind::BodyTooBig)
      co_return std::unexpected(LookupError{LookupError::Kind::BadReply});
    co_return std::unexpected(LookupError{LookupError::Kind::Unreachable});
  }
  const unsigned status = answer->head.status;
  // An unknown disc is a successful lookup with no matches, so this test must come before the
  // general status check.
  if (status == 404) co_return std::vector<DiscMatch>{};
  if (status < 200 || status > 299)
    co_return std::unexpected(LookupError{LookupError::Kind::Http, static_cast<std::uint16_t>(status)});
  const auto& body = answer->body;
  // Invalid UTF-8 is replaced before parsing, so a bad byte costs a character and not the whole
  // reply.
  auto value = json::parse(
      text::decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
  if (!value) co_return std::unexpected(LookupError{LookupError::Kind::BadReply});
  co_return matches_from_json(*value, disc_id);
}

asio::awaitable<std::optional<std::string>> Client::front_cover(std::string release_id) {
  auto answer = co_await http_.fetch(cover_request(release_id));
  if (!answer) co_return std::nullopt;
  const unsigned status = answer->head.status;
  if (status < 200 || status > 299 || !is_picture_type(answer->head.content_type)) co_return std::nullopt;
  co_return answer->url;
}

}  // namespace musicbrainz
