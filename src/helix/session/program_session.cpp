// The program's session: the real unit client, discovery's network search and
// the system clock behind the run loop's seam.
#include "helix/client/helix_client.hpp"
#include "helix/discovery/find_units.hpp"
#include "helix/session/helix_units.hpp"
#include "helix/session/session.hpp"

namespace helix::session {

namespace {
// Adapts discovery's search to the NetworkSearch signature, moving the units out of its result and
// carrying the hint over into a Found.
boost::asio::awaitable<Found> search_networks(client::HelixClient& client,
                                              const discovery::Plan& plan, Progress progress) {
  auto result = co_await discovery::find_units(plan, client, std::move(progress));
  co_return Found{std::move(result.units), result.hint};
}
}  // namespace

// Gathers the real dependencies into Parts and hands them to the other create overload, which
// takes them ready-made.
Session::Started Session::create(const boost::asio::any_io_executor& executor, Timing timing,
                                 std::optional<model::DeviceAddr> configured, Planner planner,
                                 std::unique_ptr<AddressStore> store, Listener listener) {
  auto client = std::make_shared<client::HelixClient>(executor);
  Parts parts;
  parts.timing = std::move(timing);
  parts.configured = std::move(configured);
  parts.planner = std::move(planner);
  parts.store = std::move(store);
  parts.listener = std::move(listener);
  // HelixUnits gets a copy of the pointer before the next line moves it into parts, so both share
  // one client. Swapping the two lines would give HelixUnits a null client.
  parts.units = std::make_shared<HelixUnits>(client, search_networks);
  parts.client = std::move(client);
  return create(executor, std::move(parts));
}

}  // namespace helix::session
