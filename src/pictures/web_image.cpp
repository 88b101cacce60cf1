#include "pictures/web_image.hpp"

#include <algorithm>
#include <memory>

#include "pictures/addresses.hpp"

namespace web_images {

namespace {

// A header value is judged only when it is visible ASCII (and tabs):
// anything else may be read differently by different parsers.
bool plain_text(std::string_view v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7e);
  });
}

// The statuses a browser follows.
bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool PublicOnly::operator()(const boost::asio::ip::address& a) const {
  if (is_public_ip(a)) return true;
  auto address = a;
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  return std::find(also_public.begin(), also_public.end(), address) != also_public.end();
}

outside::Request web_image_client(const WebUrl& url, const Settings& settings) {
  outside::Request r;
  r.method = outside::Method::Get;
  r.url = url.text;
  r.user_agent = settings.user_agent;
  r.timeout = settings.timeout;
  r.body_cap = MAX_PICTURE;
  // Redirects come back as answers: `load` reads and judges each Location
  // as it reads the first address, which libcurl would not.
  r.max_redirects = 0;
  // A proxy would connect on our behalf, past the address rule.
  r.proxy = false;
  r.ca_file = settings.ca_file;
  r.resolve = settings.resolve;
  // Judged again at every dial, so no difference between our reading of the
  // URL and libcurl's can reach a private address.
  r.dial_rule = PublicOnly{settings.also_public};
  r.head_check = [](const outside::Head& head) {
    return judge_head(head) ? outside::Verdict::Stop : outside::Verdict::Read;
  };
  return r;
}

std::optional<WebImageError> judge_head(const outside::Head& head) {
  if (head.status < 200 || head.status > 299) return WebImageError::http(static_cast<std::uint16_t>(head.status));
  if (head.content_type && plain_text(*head.content_type)) {
    const std::string_view type = *head.content_type;
    if (!type.starts_with("image/") && !type.starts_with("application/octet-stream"))
      return WebImageError::not_an_image();
  }
  if (head.declared_length && *head.declared_length > MAX_PICTURE) return WebImageError::too_big();
  return std::nullopt;
}

boost::asio::awaitable<std::expected<std::vector<std::uint8_t>, WebImageError>> load(
    outside::Http& http, std::string_view text, const Settings& settings) {
  auto url = parse_web_url(text);
  if (!url || !allowed(*url, settings.also_public)) co_return std::unexpected(WebImageError::not_public());
  // One time-out for the whole chain of redirects, as for a single request.
  const auto deadline = std::chrono::steady_clock::now() + settings.timeout;
  for (long requested = 1;; ++requested) {
    auto request = web_image_client(*url, settings);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0))
      co_return std::unexpected(WebImageError::unreachable({outside::Error::Kind::Timeout, "timed out"}));
    request.timeout = left;
    auto answer = co_await http.fetch(std::move(request));
    if (!answer) {
      if (answer.error().kind == outside::Error::Kind::BodyTooBig) co_return std::unexpected(WebImageError::too_big());
      co_return std::unexpected(WebImageError::unreachable(std::move(answer.error())));
    }
    const auto& head = answer->head;
    if (is_redirect(head.status) && head.location) {
      if (requested > MAX_REDIRECTS)
        co_return std::unexpected(
            WebImageError::unreachable({outside::Error::Kind::TooManyRedirects, "too many redirects"}));
      auto next = parse_web_url(*head.location, *url);
      if (!next || !allowed(*next, settings.also_public))
        co_return std::unexpected(WebImageError::unreachable({outside::Error::Kind::Refused, "NotPublic"}));
      url = std::move(next);
      continue;
    }
    if (auto refused = judge_head(head)) co_return std::unexpected(std::move(*refused));
    co_return std::move(answer->body);
  }
}

}  // namespace web_images
