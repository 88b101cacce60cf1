#include "helix/client/helix_client.hpp"
#include "helix/client/query.hpp"
#include "helix/client/rip.hpp"
#include "logging/log.hpp"

namespace helix::client {

namespace asio = boost::asio;

asio::awaitable<std::expected<RipStarted, HelixError>> HelixClient::rip_with_names(
    model::DeviceAddr addr, RipRequest rip) {
  if (auto cgi = b_series_only(addr); !cgi) co_return std::unexpected(std::move(cgi.error()));
  const auto names = rip_names(rip);
  if (!names) co_return std::unexpected(HelixError::invalid("A rip needs an artist and an album name."));
  if (names->tracks.empty() || names->tracks.size() > 99)
    co_return std::unexpected(HelixError::invalid("A rip needs one name for each track on the disc."));

  Request upload;
  upload.addr = addr;
  upload.method = Request::Method::Post;
  // Whatever name the unit was learned under, the upload goes to this one.
  upload.path = std::string(RIP_CGI) + "?newRip&time=" + std::to_string(now_ms());
  upload.headers.emplace_back("Content-Type", rip_content_type());
  upload.body = rip_body(rip_json(*names, rip.art));
  upload.timeout = settings_.command_timeout;

  std::expected<std::string, HelixError> sent = std::unexpected(HelixError::unreachable(false));
  try {
    // One attempt, under the gate like any ordinary request.
    auto permit = co_await request_gate_.acquire();
    if (permit) {
      upload.client = http();
      sent = co_await read_reply(std::move(upload), REPLY_CAP);
    }
  } catch (...) {
    // A cancelled caller: Asio throws at its next wait; it no longer looks
    // at the result.
  }
  if (sent) co_return RipStarted{true};
  if (sent.error().kind != HelixError::Kind::Http || !rip.index) co_return std::unexpected(sent.error());

  logging::info(LOG_TARGET, "The unit refused newRip (HTTP " + std::to_string(sent.error().status) +
                                "); ripping lookup match " + std::to_string(*rip.index) + " instead.");
  auto fallback =
      co_await request_b_series(addr, "rip&index=" + std::to_string(*rip.index), Retry::OnNoConnection);
  if (!fallback) co_return std::unexpected(std::move(fallback.error()));
  co_return RipStarted{false};
}

}  // namespace helix::client
