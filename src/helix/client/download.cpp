/*
 * Streams one file from a unit into the caller's sink, with later callers queueing at the gate
 * until the current transfer and its end step finish.
 */
#include "helix/client/helix_client.hpp"

namespace helix::client {

namespace asio = boost::asio;

asio::awaitable<std::expected<std::uint64_t, HelixError>> HelixClient::download(model::DeviceAddr addr,
                                                                                 std::string path,
                                                                                 BodySink& sink,
                                                                                 asio::any_io_executor where,
                                                                                 DownloadEnd end) {
  // Lives in the coroutine frame, so an exception passes the permit on too.
  auto permit = co_await transfer_gate_.acquire();
  // Empty only when cancelled while queued, before any request was built.
  if (!permit) co_return std::unexpected(HelixError::unreachable(false));
  const Request request = build_request(single_use_, std::move(addr), path, std::nullopt,
                                        settings_.download_timeout);
  // The sink is only referenced, so it must outlive this wait.
  auto outcome = co_await single_use_->stream(request, sink, std::move(where));
  // The file is the transfer's too: the next one starts only once this one
  // is committed or gone.
  if (end) outcome = co_await end(std::move(outcome));
  co_return outcome;
}

}  // namespace helix::client
