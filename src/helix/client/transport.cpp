#include "helix/client/transport.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include "helix/client/reply_body.hpp"

namespace helix::client {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
using Reply = std::expected<std::string, HelixError>;

// Headers of a unit reply are short; a status line with a long Location still fits.
constexpr std::uint32_t HEADER_LIMIT = 64 * 1024;
// Beast reads at most the room its buffer has beyond 512 bytes, and the
// parser empties the buffer at each read, so a buffer left at its first size
// reads a long body half a kilobyte at a time. A body of unknown length or
// longer than LARGE_BODY is read with this much room.
constexpr std::size_t READ_ROOM = 64 * 1024;
constexpr std::size_t LARGE_BODY = 8 * 1024;

TransportSettings unit_client_builder() { return TransportSettings{}; }

TransportSettings pooled_unit_client(TransportSettings base) {
  base.max_idle_per_host = 1;
  return base;
}

TransportSettings single_use_unit_client(TransportSettings base) {
  base.max_idle_per_host = 0;
  return base;
}

std::string Request::url() const { return "http://" + addr.fmt() + "/" + path; }

Request build_request(std::shared_ptr<Transport> client, model::DeviceAddr addr,
                      std::string_view path, std::optional<std::string> body,
                      std::optional<Duration> timeout) {
  Request r;
  r.client = std::move(client);
  r.addr = std::move(addr);
  r.path = std::string(path);
  r.timeout = timeout;
  if (body) {
    r.method = Request::Method::Post;
    r.headers.emplace_back("Content-Type", std::string(TEXT_CONTENT_TYPE));
    r.body = std::move(*body);
  }
  return r;
}

asio::awaitable<Reply> read_reply(Request request, std::size_t cap) {
  if (!request.client) co_return std::unexpected(HelixError::unreachable(false));
  // The request holds its client, so a pool swapped out meanwhile lives on
  // until this exchange is over.
  const std::shared_ptr<Transport> client = request.client;
  co_return co_await client->send(request, cap);
}

namespace {

// A byte that could end the request line or start a new header, whatever put
// it into the path (a unit's reply, the page), never goes out.
bool sendable_path(std::string_view path) {
  for (const unsigned char c : path)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

using Strand = asio::strand<asio::any_io_executor>;

// Every handler of the stream is bound to the strand, Beast's deadline
// handlers included (they run on the executor of the operation they guard),
// so the stream itself keeps the plain executor. Held as its own type, the
// strand takes each completion without being wrapped anew on the heap.
struct Connection {
  explicit Connection(const asio::any_io_executor& executor)
      : strand(asio::make_strand(executor)), stream(executor) {}
  Strand strand;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
};

// A kept connection may be reused only when the unit has neither closed it
// nor sent anything unasked since the last reply.
bool still_open(Connection& c) {
  if (c.buffer.size() != 0) return false;
  auto& socket = c.stream.socket();
  if (!socket.is_open()) return false;
  char byte;
  const ssize_t n = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Every operation on a connection's stream completes on the connection's
// strand, where Beast runs its deadline handlers too; the coroutine resumes
// inside the strand and starts the next operation from there. The first
// operation of an exchange may start outside it: then no handler of the stream
// can be pending that would touch it (see the end of exchange).
auto on(const Strand& strand) {
  return asio::bind_executor(strand, asio::as_tuple(asio::use_awaitable));
}

struct Outcome {
  Reply reply = std::unexpected(HelixError::unreachable(false));
  bool keep = false;
};

HelixError after_connecting(const error_code& ec) {
  // Beast's stream reports an expired deadline as its own timeout error; the
  // deadline after connecting is always the request's total one.
  return ec == beast::error::timeout ? HelixError::timeout(false) : HelixError::unreachable(false);
}

struct Lookup {
  explicit Lookup(const asio::any_io_executor& ex) : resolver(ex), done(ex, 1) {}
  tcp::resolver resolver;
  asio::experimental::concurrent_channel<void(error_code, tcp::resolver::results_type)> done;
};

// Resolves and connects within the connect time-out (or the total one, when
// it ends first). Every failure here means the unit never saw the request.
asio::awaitable<std::optional<HelixError>> open(Connection& c, const model::DeviceAddr& addr,
                                                Clock::time_point deadline,
                                                const TransportSettings& settings) {
  const auto start = Clock::now();
  const bool total_first = deadline <= start + settings.connect_timeout;
  const auto until = total_first ? deadline : start + settings.connect_timeout;
  const auto expired = HelixError::timeout(!total_first);
  const auto& executor = c.strand;

  error_code ec;
  const auto ip = asio::ip::make_address(addr.host, ec);
  if (!ec) {
    c.stream.expires_at(until);
    auto [cec] = co_await c.stream.async_connect(tcp::endpoint(ip, addr.port), on(executor));
    if (cec) co_return cec == beast::error::timeout ? expired : HelixError::unreachable(true);
  } else {
    // The system resolver cannot be interrupted, so the lookup finishes on
    // its own while this waits for it or for the deadline, whichever is first.
    auto lookup = std::make_shared<Lookup>(executor);
    lookup->resolver.async_resolve(
        addr.host, std::to_string(addr.port), tcp::resolver::numeric_service,
        [lookup](error_code rec, tcp::resolver::results_type results) {
          lookup->done.try_send(rec, std::move(results));
        });
    asio::steady_timer timer(executor, until);
    using namespace asio::experimental::awaitable_operators;
    auto first = co_await (lookup->done.async_receive(asio::as_tuple(asio::use_awaitable)) ||
                           timer.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (first.index() == 1) co_return expired;
    auto [rec, results] = std::get<0>(std::move(first));
    if (rec || results.empty()) co_return HelixError::unreachable(true);
    c.stream.expires_at(until);
    auto [cec, endpoint] =
        co_await c.stream.async_connect(results, on(executor));
    if (cec) co_return cec == beast::error::timeout ? expired : HelixError::unreachable(true);
  }
  c.stream.socket().set_option(tcp::no_delay(settings.no_delay), ec);
  co_return std::nullopt;
}

// One request and its reply on one connection, inside the connection's strand.
asio::awaitable<Outcome> exchange(Connection& c, const std::string& message,
                                  const model::DeviceAddr& addr, bool fresh,
                                  Clock::time_point deadline, const TransportSettings& settings,
                                  std::size_t cap) {
  const auto& strand = c.strand;
  if (fresh) {
    if (auto failed = co_await open(c, addr, deadline, settings))
      co_return Outcome{std::unexpected(*failed), false};
  }

  c.stream.expires_at(deadline);
  auto [wec, written] = co_await asio::async_write(c.stream, asio::buffer(message), on(strand));
  if (wec) co_return Outcome{std::unexpected(after_connecting(wec)), false};

  http::response_parser<ReplyBody> parser;
  parser.header_limit(HEADER_LIMIT);
  // The cap applies to the body only once the status is known to be good.
  parser.body_limit(boost::none);
  auto [hec, header_bytes] =
      co_await http::async_read_header(c.stream, c.buffer, parser, on(strand));
  if (hec) co_return Outcome{std::unexpected(after_connecting(hec)), false};

  const unsigned status = parser.get().result_int();
  if (status < 200 || status > 299)
    co_return Outcome{std::unexpected(HelixError::http(static_cast<std::uint16_t>(status))), false};
  if (const auto declared = parser.content_length(); declared && *declared > cap)
    co_return Outcome{std::unexpected(HelixError::bad_reply()), false};

  parser.body_limit(static_cast<std::uint64_t>(cap));
  if (const auto declared = parser.content_length(); !declared || *declared > LARGE_BODY)
    c.buffer.reserve(READ_ROOM);
  // Body bytes that came in with the header are parsed at once; waiting on the
  // stream again would only take another trip through the strand.
  error_code pec;
  while (!parser.is_done() && c.buffer.size() > 0) {
    const std::size_t used = parser.put(c.buffer.data(), pec);
    c.buffer.consume(used);
    if (pec == http::error::need_more) pec = {};
    if (pec || used == 0) break;
  }
  if (pec == http::error::body_limit) co_return Outcome{std::unexpected(HelixError::bad_reply()), false};
  if (pec) co_return Outcome{std::unexpected(HelixError::unreachable(false)), false};

  if (!parser.is_done()) {
    auto [bec, body_bytes] =
        co_await http::async_read(c.stream, c.buffer, parser, on(strand));
    if (bec == http::error::body_limit) co_return Outcome{std::unexpected(HelixError::bad_reply()), false};
    if (bec) co_return Outcome{std::unexpected(after_connecting(bec)), false};
  }
  // Cancelling the deadline before it passed leaves only aborted timer handlers
  // queued, which touch nothing; a connection whose deadline passed meanwhile
  // could still see a live one, so it is not kept.
  c.stream.expires_never();
  const bool in_time = Clock::now() < deadline;

  Outcome done;
  done.keep = in_time && parser.keep_alive() && c.buffer.size() == 0;
  // A kept connection waits with no more than a small buffer.
  if (c.buffer.capacity() > LARGE_BODY) c.buffer.shrink_to_fit();
  done.reply = parser.get().body().take();
  co_return done;
}

using Streamed = std::expected<std::uint64_t, HelixError>;

// One request on a fresh connection, its body handed to `sink` one piece at a
// time through a fixed buffer, inside the connection's strand.
asio::awaitable<Streamed> exchange_streamed(Connection& c, const std::string& message,
                                            const model::DeviceAddr& addr, Clock::time_point deadline,
                                            const TransportSettings& settings, BodySink& sink) {
  const auto& strand = c.strand;
  if (auto failed = co_await open(c, addr, deadline, settings)) co_return std::unexpected(*failed);

  c.stream.expires_at(deadline);
  auto [wec, written] = co_await asio::async_write(c.stream, asio::buffer(message), on(strand));
  if (wec) co_return std::unexpected(after_connecting(wec));

  http::response_parser<http::buffer_body> parser;
  parser.header_limit(HEADER_LIMIT);
  parser.body_limit(boost::none);
  auto [hec, header_bytes] = co_await http::async_read_header(c.stream, c.buffer, parser, on(strand));
  if (hec) co_return std::unexpected(after_connecting(hec));

  const unsigned status = parser.get().result_int();
  if (status < 200 || status > 299)
    co_return std::unexpected(HelixError::http(static_cast<std::uint16_t>(status)));
  if (auto opened = co_await sink.open(); !opened) co_return std::unexpected(opened.error());
  c.buffer.reserve(READ_ROOM);

  // The stream's own deadline re-arms a timer for every read; over a long
  // body one timer that cuts the connection at the deadline costs far less.
  c.stream.expires_never();
  if (Clock::now() >= deadline) co_return std::unexpected(HelixError::timeout(false));
  // Shared with the timer's handler, which runs on the same strand; once the
  // exchange is over it may find the timer fired but must leave `c` alone.
  struct Cutoff {
    bool live = true;
    bool expired = false;
  };
  const auto state = std::make_shared<Cutoff>();
  struct Over {
    Cutoff& cutoff;
    ~Over() { cutoff.live = false; }
  } over{*state};
  asio::steady_timer cutoff(strand, deadline);
  cutoff.async_wait(asio::bind_executor(strand, [&c, state](error_code ec) {
    if (ec || !state->live) return;
    state->expired = true;
    c.stream.socket().close(ec);
  }));

  const auto piece = std::make_unique<char[]>(STREAM_PIECE);
  std::uint64_t count = 0;
  while (!parser.is_done()) {
    auto& body = parser.get().body();
    body.data = piece.get();
    body.size = STREAM_PIECE;
    auto [rec, n] = co_await http::async_read(c.stream, c.buffer, parser, on(strand));
    // A full piece is Beast asking for room, not a failure.
    if (rec == http::error::need_buffer) rec = {};
    if (rec && state->expired) co_return std::unexpected(HelixError::timeout(false));
    if (rec) co_return std::unexpected(after_connecting(rec));
    const std::size_t got = STREAM_PIECE - body.size;
    if (got == 0) continue;
    if (auto wrote = co_await sink.write(std::string_view(piece.get(), got)); !wrote)
      co_return std::unexpected(wrote.error());
    count += got;
  }
  co_return count;
}

// The request as it goes out, in one buffer: the headers a unit gets, in
// this order, and the body of a POST with its length. Formatting it here
// costs a fraction of a general serializer, per request.
std::string build_message(const Request& request, const TransportSettings& settings) {
  const bool post = request.method == Request::Method::Post;
  const std::string host = request.addr.fmt();
  std::size_t size = 80 + request.path.size() + host.size() + settings.user_agent.size() + request.body.size();
  for (const auto& [name, value] : request.headers) size += name.size() + value.size() + 4;
  std::string m;
  m.reserve(size);
  m += post ? "POST /" : "GET /";
  m += request.path;
  m += " HTTP/1.1\r\nHost: ";
  m += host;
  m += "\r\nUser-Agent: ";
  m += settings.user_agent;
  m += "\r\nAccept: */*\r\n";
  for (const auto& [name, value] : request.headers) {
    m += name;
    m += ": ";
    m += value;
    m += "\r\n";
  }
  if (post) {
    m += "Content-Length: ";
    m += std::to_string(request.body.size());
    m += "\r\n";
  }
  m += "\r\n";
  if (post) m += request.body;
  return m;
}

}  // namespace

// Idle connections by unit. One reaper timer closes those idle too long; it is
// armed only when none is pending, so a busy unit costs no timer per request.
struct Transport::Pool {
  struct Idle {
    std::unique_ptr<Connection> connection;
    Clock::time_point since;
  };

  Pool(const asio::any_io_executor& executor, Duration idle_timeout)
      : idle_timeout(idle_timeout), reaper(executor) {}

  const Duration idle_timeout;
  std::mutex mutex;
  std::unordered_map<model::DeviceAddr, std::vector<Idle>> idle;  // oldest first
  asio::steady_timer reaper;  // armed and waited on only under the mutex
  bool reaper_armed = false;

  // The most recently kept connection that is still open, or none.
  std::unique_ptr<Connection> take(const model::DeviceAddr& addr) {
    for (;;) {
      Idle got;
      {
        std::lock_guard lock(mutex);
        auto it = idle.find(addr);
        if (it == idle.end() || it->second.empty()) return nullptr;
        got = std::move(it->second.back());
        it->second.pop_back();
      }
      if (Clock::now() - got.since < idle_timeout && still_open(*got.connection))
        return std::move(got.connection);
    }
  }

  static void put(const std::shared_ptr<Pool>& pool, const model::DeviceAddr& addr,
                  std::unique_ptr<Connection> connection, std::size_t max_idle) {
    std::vector<Idle> surplus;  // closed after the lock is released
    std::lock_guard lock(pool->mutex);
    auto& kept = pool->idle[addr];
    kept.push_back({std::move(connection), Clock::now()});
    while (kept.size() > max_idle) {
      surplus.push_back(std::move(kept.front()));
      kept.erase(kept.begin());
    }
    if (!pool->reaper_armed) arm(pool, kept.back().since + pool->idle_timeout);
  }

  static void arm(const std::shared_ptr<Pool>& pool, Clock::time_point at) {
    pool->reaper_armed = true;
    pool->reaper.expires_at(at);
    pool->reaper.async_wait([weak = std::weak_ptr<Pool>(pool)](error_code ec) {
      if (ec) return;
      if (auto p = weak.lock()) reap(p);
    });
  }

  static void reap(const std::shared_ptr<Pool>& pool) {
    std::vector<Idle> expired;
    std::lock_guard lock(pool->mutex);
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    for (auto& [_, kept] : pool->idle) {
      for (auto k = kept.begin(); k != kept.end();) {
        const auto ends = k->since + pool->idle_timeout;
        if (ends <= now) {
          expired.push_back(std::move(*k));
          k = kept.erase(k);
        } else {
          if (!next || ends < *next) next = ends;
          ++k;
        }
      }
    }
    pool->reaper_armed = false;
    if (next) arm(pool, *next);
  }

  std::size_t count() {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& [_, kept] : idle) n += kept.size();
    return n;
  }
};

Transport::Transport(asio::any_io_executor executor, TransportSettings settings)
    : executor_(std::move(executor)),
      settings_(std::move(settings)),
      pool_(std::make_shared<Pool>(executor_, settings_.idle_timeout)) {}

Transport::~Transport() = default;

std::shared_ptr<Transport> Transport::create(asio::any_io_executor executor, TransportSettings settings) {
  return std::shared_ptr<Transport>(new Transport(std::move(executor), std::move(settings)));
}

std::size_t Transport::idle_connections() const { return pool_->count(); }

asio::awaitable<Reply> Transport::send(const Request& request, std::size_t cap) {
  if (!model::DeviceAddr::valid_host(request.addr.host) || !sendable_path(request.path))
    co_return std::unexpected(HelixError::unreachable(false));

  const auto home = co_await asio::this_coro::executor;
  const auto deadline = Clock::now() + request.timeout.value_or(settings_.default_timeout);
  auto message = build_message(request, settings_);
  std::unique_ptr<Connection> connection =
      settings_.max_idle_per_host > 0 ? pool_->take(request.addr) : nullptr;
  const bool fresh = !connection;
  if (fresh) connection = std::make_unique<Connection>(executor_);

  Outcome outcome;
  try {
    outcome = co_await exchange(*connection, message, request.addr, fresh, deadline, settings_, cap);
  } catch (...) {
    // Only a cancelled caller gets here (Asio throws at its next wait); the
    // connection is dropped and the caller no longer looks at the result.
  }

  if (outcome.keep && settings_.max_idle_per_host > 0)
    Pool::put(pool_, request.addr, std::move(connection), settings_.max_idle_per_host);

  // The exchange ends on the connection's strand; the caller goes on where it
  // called from, a cancelled one too, so this one wait must not throw.
  const bool throws = co_await asio::this_coro::throw_if_cancelled();
  co_await asio::this_coro::throw_if_cancelled(false);
  co_await asio::post(home, asio::use_awaitable);
  co_await asio::this_coro::throw_if_cancelled(throws);
  co_return std::move(outcome.reply);
}

asio::awaitable<Streamed> Transport::stream(const Request& request, BodySink& sink,
                                           asio::any_io_executor where) {
  if (!model::DeviceAddr::valid_host(request.addr.host) || !sendable_path(request.path))
    co_return std::unexpected(HelixError::unreachable(false));

  const auto home = co_await asio::this_coro::executor;
  const auto deadline = Clock::now() + request.timeout.value_or(settings_.default_timeout);
  auto message = build_message(request, settings_);
  Connection connection(where ? where : executor_);

  Streamed outcome = std::unexpected(HelixError::unreachable(false));
  try {
    outcome = co_await exchange_streamed(connection, message, request.addr, deadline, settings_, sink);
  } catch (...) {
    // A cancelled caller, as in send.
  }

  const bool throws = co_await asio::this_coro::throw_if_cancelled();
  co_await asio::this_coro::throw_if_cancelled(false);
  co_await asio::post(home, asio::use_awaitable);
  co_await asio::this_coro::throw_if_cancelled(throws);
  co_return outcome;
}

}  // namespace helix::client
