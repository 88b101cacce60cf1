#pragma once
// The HTTP/1.1 transport to units: plain HTTP, no proxy, no redirects, a
// connect time-out apart from the total one, and optionally one kept-alive
// connection per unit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "helix/client/error.hpp"
#include "helix/model/device_addr.hpp"

namespace helix::client {

using Duration = std::chrono::steady_clock::duration;

inline constexpr std::string_view USER_AGENT = "Vantrel/1.0.0-beta.5";
inline constexpr std::string_view TEXT_CONTENT_TYPE = "text/plain;charset=UTF-8";

// Reply caps of unit requests.
inline constexpr std::size_t REPLY_CAP = 4 * 1024 * 1024;
inline constexpr std::size_t PICTURE_CAP = 16 * 1024 * 1024;

struct TransportSettings {
  std::string user_agent{USER_AGENT};
  // Resolving and connecting; expiring here means the unit never got the request.
  Duration connect_timeout = std::chrono::milliseconds(2500);
  // For a request that names no total time-out of its own.
  Duration default_timeout = std::chrono::seconds(6);
  // Kept-alive connections per unit; 0 closes every connection after its reply.
  std::size_t max_idle_per_host = 0;
  Duration idle_timeout = std::chrono::seconds(20);
  bool no_delay = true;
};

// The settings both unit transports start from.
TransportSettings unit_client_builder();
// The transport of ordinary requests: one idle connection per unit, 20 s.
TransportSettings pooled_unit_client(TransportSettings base = unit_client_builder());
// The transport of probes and downloads: a new connection for every request.
TransportSettings single_use_unit_client(TransportSettings base = unit_client_builder());

class Transport;

// One built request: where it goes, what it says and how long it may take.
struct Request {
  enum class Method : std::uint8_t { Get, Post };

  std::shared_ptr<Transport> client;
  model::DeviceAddr addr;
  Method method = Method::Get;
  // Everything after "http://host[:port]/", sent unchanged; values in it are
  // already percent-encoded by the caller.
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The whole exchange, connecting included; the client's default when unset.
  std::optional<Duration> timeout;

  // "http://" + the address in its display form + "/" + path.
  std::string url() const;
};

// A GET of `path`, or a POST of `body` as UTF-8 text when one is given.
Request build_request(std::shared_ptr<Transport> client, model::DeviceAddr addr,
                      std::string_view path, std::optional<std::string> body,
                      std::optional<Duration> timeout);

// Sends the request on its client and reads the reply body, at most `cap`
// bytes. A status outside 2xx is Http and its body is not read; a declared
// length above the cap is BadReply before any body byte is read. The caller
// goes on on the executor it called from, though the exchange runs on a
// strand of its connection's own.
boost::asio::awaitable<std::expected<std::string, HelixError>> read_reply(Request request,
                                                                          std::size_t cap);

// Where a streamed reply body goes. `open` is called once the status is good,
// before any body byte; `write` gets each piece in turn, and the next piece is
// read only once it has returned. A failure of either ends the exchange with
// that failure. Both are called on the connection's strand, on the executor
// the stream was given.
struct BodySink {
  std::function<boost::asio::awaitable<std::expected<void, HelixError>>()> open;
  std::function<boost::asio::awaitable<std::expected<void, HelixError>>(std::string_view)> write;
};

// The size of the one piece of a streamed body held at a time.
inline constexpr std::size_t STREAM_PIECE = 1024 * 1024;

class Transport : public std::enable_shared_from_this<Transport> {
 public:
  static std::shared_ptr<Transport> create(boost::asio::any_io_executor executor,
                                           TransportSettings settings);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  const TransportSettings& settings() const { return settings_; }
  boost::asio::any_io_executor executor() const { return executor_; }

  // Kept-alive connections waiting for their next request.
  std::size_t idle_connections() const;

  // As read_reply, on this transport.
  boost::asio::awaitable<std::expected<std::string, HelixError>> send(const Request& request,
                                                                      std::size_t cap);

  // As send, but the body goes to `sink` piece by piece, without a cap, on a
  // connection of its own that is never kept, run on `where` (the
  // transport's own executor when none is given). Gives the number of body
  // bytes.
  boost::asio::awaitable<std::expected<std::uint64_t, HelixError>> stream(
      const Request& request, BodySink& sink, boost::asio::any_io_executor where = {});

 private:
  struct Pool;
  Transport(boost::asio::any_io_executor executor, TransportSettings settings);

  boost::asio::any_io_executor executor_;
  TransportSettings settings_;
  std::shared_ptr<Pool> pool_;
};

}  // namespace helix::client
