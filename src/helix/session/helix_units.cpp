#include "helix/session/helix_units.hpp"

namespace helix::session {

namespace asio = boost::asio;

HelixUnits::HelixUnits(std::shared_ptr<client::HelixClient> client, NetworkSearch search)
    : client_(std::move(client)), search_(std::move(search)) {}

// The client's own calls, handed on without a coroutine of their own: they
// take the address by value, so it is theirs before this returns.
asio::awaitable<StatusResult> HelixUnits::identify(const model::DeviceAddr& addr,
                                                   std::chrono::milliseconds timeout) {
  return client_->identify(addr, timeout);
}

void HelixUnits::reset_connections() { client_->reset_connections(); }

asio::awaitable<StatusResult> HelixUnits::poll_status(const model::DeviceAddr& addr,
                                                      std::chrono::milliseconds timeout) {
  return client_->status(addr, timeout, client::Retry::Never);
}

asio::awaitable<Found> HelixUnits::find_units(const discovery::Plan& plan, Progress progress) {
  // Awaitables start lazily, so `plan` and this object must outlive the search.
  co_return co_await search_(*client_, plan, std::move(progress));
}

}  // namespace helix::session
