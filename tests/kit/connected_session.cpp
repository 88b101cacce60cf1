/*
 * Sets up a running session on its own I/O threads and lets a test call commands on it as if they
 * were synchronous. The constructor builds the client, starts the session's coroutine and waits
 * for the connected phase; call then turns a callback reply into a return value. polls_after wraps
 * a call in pauses to count the polls it causes.
 */
#include "kit/connected_session.hpp"

#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "helix/session/helix_units.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The regular polls are 60 s apart, longer than a test waits, while a wake-up leads to a poll
// after only 5 ms.
helix::session::Timing woken_only() {
  auto t = helix::session::Timing::defaults();
  t.poll_focused = t.poll_unfocused = 60s;
  t.wake_delay = 5ms;
  return t;
}

helix::session::Session::Parts client_parts(std::shared_ptr<helix::client::HelixClient> client,
                                            std::shared_ptr<SessionMemoryStore::Record> record,
                                            std::function<void()> searched) {
  helix::session::Session::Parts parts;
  parts.planner = [] { return helix::discovery::Plan{}; };
  parts.store = std::make_unique<SessionMemoryStore>(std::move(record));
  parts.units = std::make_shared<helix::session::HelixUnits>(
      client, [searched = std::move(searched)](
                  helix::client::HelixClient&, const helix::discovery::Plan&,
                  helix::session::Progress) -> asio::awaitable<helix::session::Found> {
        if (searched) searched();
        co_return helix::session::Found{};
      });
  // The client is moved last because the units above still copy the pointer.
  parts.client = std::move(client);
  return parts;
}

ConnectedSession::ConnectedSession(std::optional<helix::model::DeviceAddr> unit,
                                   helix::session::Timing timing,
                                   helix::client::ClientSettings settings,
                                   std::chrono::milliseconds limit) {
  client = std::make_shared<helix::client::HelixClient>(io.executor(), settings);
  auto parts = client_parts(client, std::make_shared<SessionMemoryStore::Record>());
  parts.timing = std::move(timing);
  parts.configured = unit;
  parts.listener = [](const helix::session::Snapshot&) {};
  auto started = helix::session::Session::create(io.executor(), std::move(parts));
  session = started.session;
  asio::co_spawn(session->executor(), std::move(started.run), asio::detached);
  context = {io.executor(), session, nullptr};
  // Without a unit there is nothing to wait for and connected_ stays false. It is also false when
  // the limit runs out: the constructor does not throw, so callers check connected().
  if (unit)
    connected_ = eventually(
        [&] { return session->snapshot().phase == helix::session::Phase::connected; }, limit);
}

commands::Reply ConnectedSession::call(const std::string& name, const char* args) const {
  // The reply callback holds a reference to this local promise, so the function must not return
  // before the reply arrives. get() waits without a time limit, and args must be well-formed JSON.
  std::promise<commands::Reply> promise;
  auto got = promise.get_future();
  commands::dispatch_or_reject(context, name, *json::parse(args),
                               [&promise](commands::Reply r) { promise.set_value(std::move(r)); });
  return got.get();
}

std::size_t polls_after(const ConnectedSession& session, const FakeUnit& unit, const std::string& name,
                        const char* args, commands::Reply* reply) {
  // Lets polls still under way from connecting or an earlier call reach the log, so they fall into
  // the count taken before the call. The 150 ms afterwards leave room for the 5 ms wake delay and
  // the poll itself.
  std::this_thread::sleep_for(50ms);
  const std::size_t before = polls(unit);
  commands::Reply r = session.call(name, args);
  std::this_thread::sleep_for(150ms);
  if (reply) *reply = std::move(r);
  return polls(unit) - before;
}

}  // namespace kit
