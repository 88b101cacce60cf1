#pragma once
// A fake Viroziv unit: a real HTTP/1.1 server on a loopback address, on its
// own thread, with scripted routes, fault modes and a log of what it was sent.
// It starts as a Helix; it can be turned into a B-series unit under either
// CGI name, with Sonos rooms, or into a plain web server that knows nothing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "helix/model/device_addr.hpp"
#include "json/json.hpp"

namespace kit {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request as the fake unit received it.
struct Request {
  std::string method;
  std::string target;  // the exact bytes of the request line's target
  Headers headers;     // in the order sent
  std::string body;
  std::uint64_t connection = 0;  // 1-based, in the order connections were accepted
  std::chrono::steady_clock::time_point at;  // when the request was complete

  // The first header of that name (ASCII case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// What the fake unit does with one request.
struct Reply {
  enum class Fault : std::uint8_t {
    None,
    Silence,  // answer nothing and keep the connection open
    Close,    // close the connection without answering
  };
  enum class Framing : std::uint8_t {
    Length,      // Content-Length
    Chunked,     // Transfer-Encoding: chunked, in pieces of chunk_size
    UntilClose,  // no length; the body ends when the connection closes
  };

  unsigned status = 200;
  Headers headers;
  std::string body;
  Framing framing = Framing::Length;
  std::size_t chunk_size = 16 * 1024;
  // Sent as Content-Length in place of the body's size. When it differs from
  // what is sent, the connection then stays open and silent (a stall).
  std::optional<std::uint64_t> declared_length;
  bool close = false;  // "Connection: close", then close after the reply
  std::chrono::milliseconds delay{0};  // before anything is sent
  std::optional<std::string> raw;      // sent verbatim in place of a built reply
  Fault fault = Fault::None;
  // A body made while it is sent (see generated_bytes) in place of `body`,
  // so a large file never sits in memory; Content-Length gives its size,
  // unless the framing is Chunked (in chunks of chunk_size).
  std::optional<std::uint64_t> generated;
  // Of a generated body, only the first bytes, then the connection closes.
  std::optional<std::uint64_t> cut_after;

  static Reply text(std::string body, unsigned status = 200);
  static Reply json(const json::Value& value);
  static Reply status_only(unsigned status);
  static Reply redirect(std::string location, unsigned status = 302);
  static Reply silence();
  static Reply close_without_reply();
  // Header and the first `sent` of `total` body bytes, then silence.
  static Reply stall(std::size_t total, std::size_t sent);
  // A generated body of `size` bytes.
  static Reply generated_body(std::uint64_t size);
  // A generated body sent in 64 KiB chunks that never ends (a hostile unit).
  static Reply endless_chunks();
  // A generated body that declares `total` bytes and is cut after `sent`.
  static Reply cut_body(std::uint64_t total, std::uint64_t sent);
};

// The bytes of a generated body from `offset` on: byte i is i·7 mod 256.
std::string generated_bytes(std::uint64_t offset, std::size_t count);

using Handler = std::function<Reply(const Request&)>;

class FakeUnit {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: any free port
    bool keep_log = true;    // off for benchmarks
  };

  FakeUnit();
  explicit FakeUnit(Options options);
  ~FakeUnit();
  FakeUnit(const FakeUnit&) = delete;
  FakeUnit& operator=(const FakeUnit&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& host() const { return options_.host; }
  helix::model::DeviceAddr addr() const { return {options_.host, port_}; }

  // Routes match the target exactly (after the key function, if one is set).
  void route(std::string target, Handler handler);
  void route(std::string target, Reply reply);
  // The replies in turn, one per request; the last one then repeats.
  void route_sequence(std::string target, std::vector<Reply> replies);
  void unroute(std::string_view target);
  // For targets without a route; 404 with an empty body by default.
  void fallback(Handler handler);
  // Maps a target to its route key, e.g. to drop a time stamp before matching.
  void target_key(std::function<std::string(std::string_view)> key);

  // The Helix status route "/getStatus" answers this JSON.
  void set_status(const json::Value& status);
  static json::Value default_status();

  // Answers like a B-series unit whose endpoint is `cgi`: "/getStatus" is
  // gone (404), routes are matched with every "&time=…" stamp removed (the
  // log keeps the exact target), "/{cgi}?status" answers the B-series status,
  // "/{cgi}?sonosStatus&sonos=K" the status of the room at 0-based position K
  // (404 for a room without one), and any other command under the CGI
  // answers 200 with "{}". Routes added later take precedence.
  void be_b_series(std::string cgi = "b2cgi.fcgi");
  // The B-series status, read at each status request, so a test can change
  // it between polls.
  void set_b_series_status(json::Value status);
  // Or a provider asked at each status request (on the server's thread).
  void b_series_status_provider(std::function<json::Value()> provider);
  json::Value b_series_status() const;
  static json::Value default_b_series_status();
  // Puts "sonos" into the B-series status, and "sonosActive" when given
  // (removed otherwise).
  void set_sonos(json::Value names, std::optional<json::Value> active = std::nullopt);
  void set_sonos_room_status(unsigned position, Reply reply);
  void set_sonos_room_status(unsigned position, const json::Value& status);
  const std::string& cgi() const { return cgi_; }
  // Asked first for every other command under the CGI (a scripted library,
  // say); none leaves the request to the answer above.
  void b_series_commands(std::function<std::optional<Reply>(const Request&)> handler);

  // A web server that is no unit at all: 404 for every target.
  void be_web_server();

  std::vector<Request> requests() const;
  std::vector<std::string> targets() const;
  std::size_t request_count() const;
  void clear_log();
  // Sees each request as it arrives, on the server's thread, before it is
  // answered.
  void on_request(std::function<void(const Request&)> watcher);

  std::size_t connections_opened() const { return opened_.load(); }
  std::size_t connections_open() const { return open_.load(); }
  // Closes, from the unit's side, every connection that waits for its next
  // request (as a unit does with idle kept-alive connections).
  void drop_idle_connections();

 private:
  struct Connection;
  void accept();
  void serve(std::shared_ptr<Connection> c);
  boost::asio::awaitable<void> converse(std::shared_ptr<Connection> c);
  Reply answer(const Request& request);

  Options options_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::map<std::string, Handler, std::less<>> routes_;
  Handler fallback_;
  std::function<std::string(std::string_view)> key_;
  std::vector<Request> log_;
  std::function<void(const Request&)> watcher_;

  std::string cgi_;  // set once, before requests arrive
  mutable std::mutex b_series_mutex_;
  json::Value b_series_status_;
  std::function<json::Value()> b_series_provider_;
  std::map<unsigned, Reply> sonos_rooms_;
  std::function<std::optional<Reply>(const Request&)> b_series_commands_;

  std::atomic<std::size_t> opened_{0};
  std::atomic<std::size_t> open_{0};
  std::map<std::uint64_t, std::weak_ptr<Connection>> live_;  // server thread only
  std::thread thread_;
};

// A loopback port bound without listening: connecting is refused at once,
// and no one else can take the port while this lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t port() const { return port_; }
  helix::model::DeviceAddr addr() const { return {"127.0.0.1", port_}; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback listener that never accepts and whose accept queue is full, so a
// new connect() to it hangs (its SYNs are dropped). The constructor checks
// that a connect really hangs here and aborts the test when it does not.
class HangingListener {
 public:
  HangingListener();
  ~HangingListener();
  HangingListener(const HangingListener&) = delete;
  HangingListener& operator=(const HangingListener&) = delete;
  std::uint16_t port() const { return port_; }
  helix::model::DeviceAddr addr() const { return {"127.0.0.1", port_}; }

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  std::uint16_t port_ = 0;
};

// A B-series target with every "&time=" and the digits after it removed.
std::string without_time_stamp(std::string_view target);
// The digits after the first "&time=" of a target, as a number.
std::optional<std::uint64_t> time_stamp(std::string_view target);

// Whether a target reads a status, in either family (a B-series poll may be
// followed by its Sonos room's): the session's polls and probes as opposed to
// the commands' requests.
bool is_status_read(std::string_view target);
// How many status polls the unit has logged, each counted once.
std::size_t polls(const FakeUnit& unit);

// Polls `done` every few milliseconds until it holds or `limit` has passed.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace kit
