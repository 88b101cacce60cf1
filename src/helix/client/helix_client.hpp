#pragma once
// The one object through which the program speaks HTTP to units of both
// families: two transports, the request gate and the transfer gate.
#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "helix/client/error.hpp"
#include "helix/client/gate.hpp"
#include "helix/client/retry.hpp"
#include "helix/client/transport.hpp"
#include "helix/model/device_addr.hpp"

namespace helix::client {

inline constexpr std::string_view LOG_TARGET = "dorvane_lib::helix::client";

struct ClientSettings {
  // Both transports start from these; the pooled one keeps one connection per
  // unit, the single-use one none.
  TransportSettings transport = unit_client_builder();
  std::array<std::chrono::milliseconds, 2> retry_waits = RETRY_WAITS;
};

class HelixClient {
 public:
  using Settings = ClientSettings;

  explicit HelixClient(boost::asio::any_io_executor executor, Settings settings = {});
  HelixClient(const HelixClient&) = delete;
  HelixClient& operator=(const HelixClient&) = delete;

  // An ordinary unit request: GET "http://{addr}/{path}", or a POST of `body`
  // as UTF-8 text. Holds the request gate for the whole call, retries and the
  // waits between them included, so one such request runs at a time for the
  // whole program. The arguments must stay alive until the call is awaited.
  boost::asio::awaitable<std::expected<std::string, HelixError>> request(
      const model::DeviceAddr& addr, std::string_view path, std::optional<std::string> body,
      Duration timeout, std::size_t cap, Retry retry);

  // The current pooled transport. A handle keeps its kept-alive connections
  // open until the last holder lets go.
  std::shared_ptr<Transport> http() const;
  // Swaps in a fresh pooled transport; requests under way finish on the old one.
  void reset_connections();

  // Keeps no connection: for probes, which take no gate, and downloads.
  const std::shared_ptr<Transport>& single_use() const { return single_use_; }

  Gate& request_gate() { return request_gate_; }
  // One file transfer at a time, beside the ordinary requests.
  Gate& transfer_gate() { return transfer_gate_; }

  const Settings& settings() const { return settings_; }

 private:
  boost::asio::any_io_executor executor_;
  Settings settings_;
  std::shared_ptr<Transport> single_use_;
  mutable std::shared_mutex pooled_mutex_;  // held for one read or swap only
  std::shared_ptr<Transport> pooled_;
  Gate request_gate_;
  Gate transfer_gate_;
  // The per-unit tables (learned protocol, chosen output, radio trail) join
  // here, each under its own plain lock.
};

}  // namespace helix::client
