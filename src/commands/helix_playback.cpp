/*
 * Carries out playback commands on the connected unit, and connects to a unit by address. Most
 * bodies take the session, then the arguments, then the unit, so a bad argument is rejected before
 * a wake is owed. Where B-series and Helix units differ, client.protocol() decides: a value means
 * the B-series form of the request. helix_connect works from a typed address instead and makes the
 * session adopt the unit that answers.
 */
#include "commands/helix_playback.hpp"

#include "commands/unit_request.hpp"

#include <algorithm>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/client/key.hpp"
#include "helix/client/outputs.hpp"
#include "helix/client/query.hpp"
#include "helix/discovery/candidate.hpp"
#include "helix/discovery/hello.hpp"
#include "helix/discovery/plan.hpp"
#include "helix/session/session.hpp"
#include "logging/log.hpp"
#include "text/unicode.hpp"

namespace commands {

namespace asio = boost::asio;
using helix::client::HelixError;
using helix::discovery::HELLO_PORT;
using helix::model::DeviceAddr;

namespace {

constexpr std::chrono::milliseconds CONNECT_PROBE{3000};
constexpr std::chrono::milliseconds CONNECT_RETRY_WAIT{250};

// An error from the wait lands in ec and is dropped, so the caller simply goes on instead of
// having to catch an exception.
asio::awaitable<void> sleep(std::chrono::milliseconds d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  boost::system::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

}  // namespace

asio::awaitable<Reply> helix_press(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto key = call.arg<helix::client::Key>("key");
  if (!key) co_return key.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();
  co_return done(co_await unit->client.press(unit->addr, *key));
}

asio::awaitable<Reply> helix_set_volume(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto volume = call.arg<std::uint8_t>("volume");
  if (!volume) co_return volume.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  auto& client = unit->client;
  // The argument can be anything from 0 to 255, and values above 100 are capped: 180 is sent as
  // 100.
  const unsigned v = std::min<unsigned>(*volume, 100);
  std::string path;
  // The B-series request carries the chosen output along with the level, so volume 40 on output 2
  // becomes "vol40&sonos=2".
  if (const auto cgi = client.protocol(unit->addr)) {
    path = client.b_series_path(
        *cgi, "vol" + std::to_string(v) + "&sonos=" + std::to_string(client.output(unit->addr)));
  } else {
    // A Helix takes 0 as "no change"; 1 is as quiet as it goes.
    path = "setVolume?volume=" + std::to_string(v == 0 ? 1 : v);
  }
  co_return co_await send(*unit, std::move(path));
}

asio::awaitable<Reply> helix_set_snippet(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto seconds = call.arg<std::uint32_t>("seconds");
  if (!seconds) co_return seconds.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  // The kind of unit is checked before the value, so a B-series unit gets that error even for a
  // valid duration.
  if (auto helix = unit->client.helix_only(unit->addr); !helix) co_return failed(helix.error());
  if (std::find(SNIPPET_SECONDS.begin(), SNIPPET_SECONDS.end(), *seconds) == SNIPPET_SECONDS.end())
    co_return failed(HelixError::invalid("Snippet duration must be 2, 4 or 8 seconds, not " +
                                         std::to_string(*seconds) + "."));
  co_return co_await send(*unit, "Event?duration=" + std::to_string(*seconds));
}

asio::awaitable<Reply> helix_pick_zone(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto zone = call.arg<std::string>("zone");
  if (!zone) co_return zone.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  auto& client = unit->client;
  // The status is fetched afresh so that the zone is matched against the rooms the unit reports
  // now. A failed status leaves the remembered output alone.
  if (client.protocol(unit->addr)) {
    // The output is only remembered here; the next play requests carry it.
    auto status = co_await client.status(unit->addr);
    if (!status) co_return failed(status.error());
    co_return done(
        client.choose_output(unit->addr, helix::client::sonos_rooms(status->raw), *zone));
  }
  // Trimming serves only this test; a zone with outer spaces is sent with them.
  if (text::trim_white_space(*zone).empty()) co_return failed(HelixError::invalid("Choose a zone."));
  co_return co_await send(*unit, "pickZone?zone=" + helix::client::query_value(*zone));
}

// Needs no connected unit, so it never calls unit() and owes no wake. The session adopts the new
// unit only after it has identified itself, so a failed attempt does not replace the current one.
asio::awaitable<Reply> helix_connect(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto address = call.arg<std::string>("address");
  if (!address) co_return address.error();

  auto unit = DeviceAddr::parse(*address);
  if (!unit) co_return failed(HelixError::from_addr(unit.error()));
  auto& client = (*session)->client();
  // Comes before the first probe, so that identify does not start on connections left from
  // earlier.
  client.reset_connections();
  auto status = co_await client.identify(*unit, CONNECT_PROBE);
  // Only silence earns a second try. An error that the unit did answer with is returned at once,
  // and after a retry the second result is the one that counts.
  if (!status && status.error().no_answer()) {
    co_await sleep(CONNECT_RETRY_WAIT);
    status = co_await client.identify(*unit, CONNECT_PROBE);
  }
  if (!status) co_return failed(status.error());
  (*session)->adopt(helix::discovery::Candidate{*unit, std::move(*status)});
  co_return Reply::json(nullptr);
}

// No answer is not a failure here: an unresolved host or a silent unit replies null. Errors are
// kept for a missing session or unit.
asio::awaitable<Reply> helix_hello(Call& call) {
  auto session = call.session();
  if (!session) co_return session.error();
  auto unit = call.unit();
  if (!unit) co_return unit.error();

  std::optional<std::string> answer;
  asio::ip::tcp::resolver resolver(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  // Resolves through the TCP resolver, limited to IPv4, just to get an address and port; these are
  // then copied into the UDP endpoint that hello() is given.
  const auto found = co_await resolver.async_resolve(
      asio::ip::tcp::v4(), unit->addr.host, std::to_string(HELLO_PORT),
      asio::redirect_error(asio::use_awaitable, ec));
  if (!ec && !found.empty()) {
    const auto target = found.begin()->endpoint();
    std::vector<asio::ip::udp::endpoint> targets{{target.address(), target.port()}};
    const auto heard = co_await helix::discovery::hello(std::move(targets));
    if (!heard.empty()) answer = heard.front().text;
  }
  // For the log only: an answer of abc is written as Some("abc") and silence as None, while the
  // page gets the plain text or null.
  std::string shown = "None";
  if (answer) shown = "Some(" + text::debug_quoted(*answer) + ")";
  logging::info(LOG_TARGET, "The unit answered Hello: " + shown);
  co_return Reply::json(answer ? json::Value(*answer) : json::Value(nullptr));
}

}  // namespace commands
