#include "helix/client/helix_client.hpp"

#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "logging/log.hpp"

namespace helix::client {

namespace asio = boost::asio;

HelixClient::HelixClient(asio::any_io_executor executor, Settings settings)
    : executor_(std::move(executor)),
      settings_(std::move(settings)),
      single_use_(Transport::create(executor_, single_use_unit_client(settings_.transport))) {}

// The pooled transport is built when a request first needs it: every search
// starts by dropping the pool, and a search that ends at a known address
// makes no pooled request before it is connected, so building the fresh
// pool there only delayed the start.
std::shared_ptr<Transport> HelixClient::http() const {
  {
    std::shared_lock lock(pooled_mutex_);
    if (pooled_) return pooled_;
  }
  std::unique_lock lock(pooled_mutex_);
  if (!pooled_) pooled_ = Transport::create(executor_, pooled_unit_client(settings_.transport));
  return pooled_;
}

void HelixClient::reset_connections() {
  std::shared_ptr<Transport> old;
  {
    std::unique_lock lock(pooled_mutex_);
    pooled_.swap(old);
  }
  // The old transport's idle connections close here unless a request under
  // way still holds it; the next request builds a fresh pool.
}

namespace {
bool cancelled(const asio::cancellation_state& state) {
  return state.cancelled() != asio::cancellation_type::none;
}
}  // namespace

asio::awaitable<std::expected<std::string, HelixError>> HelixClient::request(
    const model::DeviceAddr& addr, std::string_view path, std::optional<std::string> body,
    Duration timeout, std::size_t cap, Retry retry) {
  // What a caller that cancelled the call gets; it no longer looks at it.
  std::expected<std::string, HelixError> result = std::unexpected(HelixError::unreachable(false));
  std::optional<Gate::Permit> permit;
  try {
    permit = co_await request_gate_.acquire();
    for (std::size_t attempt = 0; permit; ++attempt) {
      if (cancelled(co_await asio::this_coro::cancellation_state)) break;
      // A fresh handle per attempt: one made after reset_connections goes
      // over the new pool.
      result = co_await read_reply(build_request(http(), addr, path, body, timeout), cap);
      if (result) break;
      if (attempt >= settings_.retry_waits.size() || !retry_allows(retry, result.error())) break;

      if (logging::enabled(logging::Level::Debug)) {
        std::string line(path);
        line += ": ";
        line += result.error().message();
        line += " Trying again.";
        logging::debug(LOG_TARGET, line);
      }
      asio::steady_timer wait(co_await asio::this_coro::executor, settings_.retry_waits[attempt]);
      auto [ec] = co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
      if (ec) break;  // cancelled while waiting: the caller has gone
    }
  } catch (...) {
    // Asio throws at the next wait of a cancelled caller; the permit is
    // released all the same.
  }
  co_return result;
}

}  // namespace helix::client
