#include "kit/connected_session.hpp"

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "helix/session/helix_units.hpp"
#include "kit/fake_unit.hpp"
#include "kit/session_fakes.hpp"

namespace kit {

namespace asio = boost::asio;

ConnectedSession::ConnectedSession(std::optional<helix::model::DeviceAddr> unit,
                                   helix::session::Timing timing,
                                   helix::client::ClientSettings settings,
                                   std::chrono::milliseconds limit) {
  client = std::make_shared<helix::client::HelixClient>(io.executor(), settings);
  helix::session::Session::Parts parts;
  parts.timing = std::move(timing);
  parts.configured = unit;
  parts.planner = [] { return helix::discovery::Plan{}; };
  parts.store = std::make_unique<SessionMemoryStore>(std::make_shared<SessionMemoryStore::Record>());
  parts.listener = [](const helix::session::Snapshot&) {};
  parts.units = std::make_shared<helix::session::HelixUnits>(
      client, [](helix::client::HelixClient&, const helix::discovery::Plan&,
                 helix::session::Progress) -> asio::awaitable<helix::session::Found> {
        co_return helix::session::Found{};
      });
  parts.client = client;
  auto started = helix::session::Session::create(io.executor(), std::move(parts));
  session = started.session;
  asio::co_spawn(session->executor(), std::move(started.run), asio::detached);
  context = {io.executor(), session, nullptr};
  if (unit)
    connected_ = eventually(
        [&] { return session->snapshot().phase == helix::session::Phase::connected; }, limit);
}

commands::Reply ConnectedSession::call(const std::string& name, const char* args) const {
  std::promise<commands::Reply> promise;
  auto got = promise.get_future();
  commands::dispatch_or_reject(context, name, *json::parse(args),
                               [&promise](commands::Reply r) { promise.set_value(std::move(r)); });
  return got.get();
}

}  // namespace kit
