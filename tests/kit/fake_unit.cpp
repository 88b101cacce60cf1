/*
 * Runs a small HTTP server on one thread of its own and gives each request a scripted reply,
 * including replies that are cut, stalled or never sent. A connection is accepted, then served by
 * a coroutine that reads a request, asks answer() for the reply, writes it and goes on until
 * something ends the connection. Tests change routes and read the log from their own threads under
 * mutex_, and the B-series state has a lock of its own. Sockets and the table of live connections
 * are touched only on the server's thread, so closing them from outside is posted there. Two bare
 * sockets that refuse or hang a connect, and helpers that read request targets, complete the kit.
 */
#include "kit/fake_unit.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include "text/unicode.hpp"

namespace kit {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// The first header whose name matches without regard to ASCII case. A header sent with an empty
// value gives an empty string, not nullopt.
std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (text::ascii_iequals(n, name)) return v;
  return std::nullopt;
}

Reply Reply::text(std::string body, unsigned status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain");
  r.body = std::move(body);
  return r;
}

Reply Reply::json(const json::Value& value) {
  Reply r;
  r.headers.emplace_back("Content-Type", "application/json");
  r.body = json::dump(value);
  return r;
}

Reply Reply::status_only(unsigned status) {
  Reply r;
  r.status = status;
  return r;
}

Reply Reply::redirect(std::string location, unsigned status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// converse() reads the request, writes nothing and keeps the connection open until the client
// leaves, so only the client's own time-out ends the wait.
Reply Reply::silence() {
  Reply r;
  r.fault = Fault::Silence;
  return r;
}

Reply Reply::close_without_reply() {
  Reply r;
  r.fault = Fault::Close;
  return r;
}

// stall(100, 10) declares 100 bytes, sends ten and then holds the connection open. With `sent`
// equal to `total` the reply is simply complete and nothing stalls.
Reply Reply::stall(std::size_t total, std::size_t sent) {
  Reply r;
  r.declared_length = total;
  r.body = std::string(sent, 'x');
  return r;
}

// Only the size is stored; converse() makes the bytes while sending, so a body of many gigabytes
// takes no memory here.
Reply Reply::generated_body(std::uint64_t size) {
  Reply r;
  r.generated = size;
  return r;
}

// The size is the largest 64-bit number, so in practice sending stops when the client closes and a
// write fails.
Reply Reply::endless_chunks() {
  Reply r = generated_body(std::numeric_limits<std::uint64_t>::max());
  r.framing = Framing::Chunked;
  r.chunk_size = 64 * 1024;
  return r;
}

// cut_body(1000, 300) announces 1000 bytes, sends 300 and closes. The connection is closed after
// the body even when `sent` reaches `total`.
Reply Reply::cut_body(std::uint64_t total, std::uint64_t sent) {
  Reply r = generated_body(total);
  r.cut_after = sent;
  return r;
}

// The byte at position i is i * 7 mod 256, so a test can work out any range of a body without
// having the whole. Position 3 holds 21 and position 259 holds 21 again.
std::string generated_bytes(std::uint64_t offset, std::size_t count) {
  // The pattern repeats every 256 bytes, so one long stretch of it serves
  // every piece the fake unit sends without computing a byte.
  constexpr std::size_t stretch = 64 * 1024;
  static const std::string pattern = [] {
    // The extra 256 bytes let a full stretch be copied from any start between 0 and 255 without
    // running off the end.
    std::string p(stretch + 256, '\0');
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>((i * 7) % 256);
    return p;
  }();
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    // Only the place within the period matters: offset 300 starts copying at 300 - 256 = 44.
    const std::size_t from = static_cast<std::size_t>((offset + out.size()) % 256);
    out.append(pattern, from, std::min(stretch, count - out.size()));
  }
  return out;
}

namespace {

// A HEAD answer carries the headers a GET would get, and no body bytes.
std::string reply_bytes(const Reply& r, bool head) {
  // A raw reply goes out byte for byte, with no status line, headers or framing added, and for
  // HEAD as well.
  if (r.raw) return *r.raw;
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " ";
  out += std::string(http::obsolete_reason(static_cast<http::status>(r.status)));
  out += "\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  switch (r.framing) {
    case Reply::Framing::Length:
      // A generated size comes first, then a declared length, then the real body size. A declared
      // length may differ from the body, which is how stall() works.
      out += "Content-Length: " +
             std::to_string(r.generated ? *r.generated : r.declared_length.value_or(r.body.size())) + "\r\n";
      break;
    case Reply::Framing::Chunked: out += "Transfer-Encoding: chunked\r\n"; break;
    case Reply::Framing::UntilClose: break;
  }
  // Without a length or chunks, the end of the connection is the only mark of where the body ends,
  // so the header is sent even when `close` is not set.
  if (r.close || r.framing == Reply::Framing::UntilClose) out += "Connection: close\r\n";
  out += "\r\n";
  // For a generated body only the head is built here; converse() sends the bytes afterwards.
  if (head || r.generated) return out;
  if (r.framing == Reply::Framing::Chunked) {
    // A chunk size of 0 sends the body as one chunk. Ten bytes with a chunk size of 4 go out as
    // chunks of 4, 4 and 2; an empty body skips the loop and sends only the closing chunk.
    const std::size_t piece = r.chunk_size == 0 ? r.body.size() : r.chunk_size;
    for (std::size_t at = 0; at < r.body.size(); at += piece) {
      const std::size_t n = std::min(piece, r.body.size() - at);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      out += size;
      out.append(r.body, at, n);
      out += "\r\n";
    }
    out += "0\r\n\r\n";
  } else {
    out += r.body;
  }
  return out;
}

bool stalls(const Reply& r) {
  // A declared length that matches the body is an ordinary reply, so only a difference keeps the
  // connection open after the write.
  return !r.raw && r.framing == Reply::Framing::Length && r.declared_length &&
         *r.declared_length != r.body.size();
}

}  // namespace

// Owned by the coroutine that serves it; live_ holds only a weak pointer, so the table never keeps
// a finished connection alive.
struct FakeUnit::Connection {
  explicit Connection(tcp::socket s, std::uint64_t id) : socket(std::move(s)), id(id) {}
  tcp::socket socket;
  std::uint64_t id;
  bool idle = false;  // waiting for the first byte of its next request
};

FakeUnit::FakeUnit() : FakeUnit(Options{}) {}

FakeUnit::FakeUnit(Options options) : options_(std::move(options)), acceptor_(io_) {
  const tcp::endpoint at(asio::ip::make_address(options_.host), options_.port);
  acceptor_.open(at.protocol());
  // Must be set before bind. It lets a unit come back on a fixed port while old connections to
  // that port are still winding down.
  acceptor_.set_option(asio::socket_base::reuse_address(true));
  acceptor_.bind(at);
  acceptor_.listen();
  // With port 0 the system picks a free one, so the real number has to be read back from the
  // socket.
  port_ = acceptor_.local_endpoint().port();
  set_status(default_status());
  // The first accept has to be pending before the thread starts: run() returns at once when there
  // is no work.
  accept();
  thread_ = std::thread([this] { io_.run(); });
}

FakeUnit::~FakeUnit() {
  std::promise<void> closed;
  // The sockets belong to the server's thread, so they are closed there rather than from the
  // thread that destroys the unit.
  asio::post(io_, [this, &closed] {
    error_code ec;
    acceptor_.close(ec);
    for (auto& [_, weak] : live_)
      if (auto c = weak.lock()) c->socket.close(ec);
    closed.set_value();
  });
  // Waited for before stop(), since a stopped io_context might never run the posted close and this
  // wait would not end.
  closed.get_future().wait();
  io_.stop();
  thread_.join();
}

json::Value FakeUnit::default_status() {
  return json::Value::parse(R"({"version":"2.4.1","zone":"Main","zones":["Main","Kitchen"],)"
                            R"("Source":"CD","Volume":30,"Playing":0,"SDMounted":1,)"
                            R"("cdReady":1,"artFlag":0,"qfd":0,"ip":"127.0.0.1"})");
}

void FakeUnit::route(std::string target, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[std::move(target)] = std::move(handler);
}

void FakeUnit::route(std::string target, Reply reply) {
  // The lambda keeps the reply and hands out a copy for each request, so the route can be asked
  // any number of times.
  route(std::move(target), [reply = std::move(reply)](const Request&) { return reply; });
}

void FakeUnit::route_sequence(std::string target, std::vector<Reply> replies) {
  struct Turns {
    std::mutex mutex;
    std::vector<Reply> replies;
    std::size_t next = 0;
  };
  // Held through a shared pointer because answer() copies the handler for each request. A counter
  // inside the lambda would be copied too, and every request would get the first reply.
  auto turns = std::make_shared<Turns>();
  turns->replies = std::move(replies);
  route(std::move(target), [turns](const Request&) {
    std::lock_guard lock(turns->mutex);
    if (turns->replies.empty()) return Reply::status_only(404);
    // The last reply repeats: with three replies, five requests get 0, 1, 2, 2, 2.
    const std::size_t at = std::min(turns->next, turns->replies.size() - 1);
    ++turns->next;
    return turns->replies[at];
  });
}

void FakeUnit::unroute(std::string_view target) {
  std::lock_guard lock(mutex_);
  if (auto it = routes_.find(target); it != routes_.end()) routes_.erase(it);
}

void FakeUnit::fallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

// Turns a request's target into the name its route is looked up by; the log keeps the target as
// sent. Unlike handlers and watchers, the function runs with mutex_ held.
void FakeUnit::target_key(std::function<std::string(std::string_view)> key) {
  std::lock_guard lock(mutex_);
  key_ = std::move(key);
}

void FakeUnit::set_status(const json::Value& status) { route("/getStatus", Reply::json(status)); }

json::Value FakeUnit::default_b_series_status() {
  return json::Value::parse(R"({"source":"library","volume":25,"playing":true,"trackid":2000017,)"
                            R"("albumid":1000004,"artist":"Nils Frahm","album":"Spaces","track":"Says",)"
                            R"("cdloaded":false,"random":false,"duration":560,"timeIntoTrack":12,)"
                            R"("timeLeft":548,"sonos":[],"sonosActive":[]})");
}

void FakeUnit::be_b_series(std::string cgi) {
  cgi_ = cgi;
  {
    std::lock_guard lock(b_series_mutex_);
    // A status set before the unit became B-series is kept; the default only fills a gap.
    if (b_series_status_.is_null()) b_series_status_ = default_b_series_status();
  }
  // /getStatus then reaches the fallback, which answers 404 for a target outside the CGI.
  unroute("/getStatus");
  // Requests carry a changing time stamp, so without this no stamped target would match the
  // "status" route.
  target_key([](std::string_view target) { return without_time_stamp(target); });
  const std::string base = "/" + cgi + "?";
  route(base + "status", [this](const Request&) { return Reply::json(b_series_status()); });
  const std::string room = base + "sonosStatus&sonos=";
  fallback([this, base, room](const Request& r) {
    // The fallback receives the request as sent, so the stamp has to be taken off here again.
    const std::string key = without_time_stamp(r.target);
    if (key.starts_with(room)) {
      const std::string_view digits = std::string_view(key).substr(room.size());
      unsigned position = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), position);
      std::lock_guard lock(b_series_mutex_);
      // The rest of the target must be one whole number. "3" looks up room 3, while "3,4", an
      // empty rest or a room that was never set gets 404.
      if (ec == std::errc() && end == digits.data() + digits.size())
        if (auto it = sonos_rooms_.find(position); it != sonos_rooms_.end()) return it->second;
      return Reply::status_only(404);
    }
    if (key.starts_with(base)) {
      // Copied under the lock and called after it is released, so the handler may itself use the
      // unit's B-series setters.
      std::function<std::optional<Reply>(const Request&)> commands;
      {
        std::lock_guard lock(b_series_mutex_);
        commands = b_series_commands_;
      }
      if (commands)
        if (auto reply = commands(r)) return std::move(*reply);
      // A command with no handler, or one its handler passes over with nullopt, is answered as
      // done with an empty object.
      return Reply::json(json::Value::object());
    }
    return Reply::status_only(404);
  });
}

void FakeUnit::b_series_commands(std::function<std::optional<Reply>(const Request&)> handler) {
  std::lock_guard lock(b_series_mutex_);
  b_series_commands_ = std::move(handler);
}

void FakeUnit::set_b_series_status(json::Value status) {
  std::lock_guard lock(b_series_mutex_);
  b_series_status_ = std::move(status);
  // A fixed status replaces the provider; otherwise b_series_status() would go on asking the
  // provider and never show it.
  b_series_provider_ = nullptr;
}

void FakeUnit::b_series_status_provider(std::function<json::Value()> provider) {
  std::lock_guard lock(b_series_mutex_);
  // An empty function brings back the stored status. While a provider is set, changes to the
  // stored one, set_sonos() included, do not show in replies.
  b_series_provider_ = std::move(provider);
}

json::Value FakeUnit::b_series_status() const {
  std::function<json::Value()> provider;
  {
    std::lock_guard lock(b_series_mutex_);
    if (!b_series_provider_) return b_series_status_;
    // Called outside the lock, for a provider that reads or changes the unit's B-series state
    // would otherwise wait on itself.
    provider = b_series_provider_;
  }
  return provider();
}

void FakeUnit::set_sonos(json::Value names, std::optional<json::Value> active) {
  std::lock_guard lock(b_series_mutex_);
  if (!b_series_status_.is_object()) b_series_status_ = default_b_series_status();
  b_series_status_["sonos"] = std::move(names);
  // No `active` list removes the member altogether, which a reader can tell from an empty list.
  if (active)
    b_series_status_["sonosActive"] = std::move(*active);
  else
    b_series_status_.erase("sonosActive");
}

void FakeUnit::set_sonos_room_status(unsigned position, Reply reply) {
  std::lock_guard lock(b_series_mutex_);
  sonos_rooms_[position] = std::move(reply);
}

void FakeUnit::set_sonos_room_status(unsigned position, const json::Value& status) {
  set_sonos_room_status(position, Reply::json(status));
}

// With neither routes nor a fallback, answer() gives 404 for every target, the status included.
void FakeUnit::be_web_server() {
  std::lock_guard lock(mutex_);
  routes_.clear();
  fallback_ = nullptr;
  key_ = nullptr;
}

std::vector<Request> FakeUnit::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> FakeUnit::targets() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : log_) out.push_back(r.target);
  return out;
}

std::size_t FakeUnit::request_count() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

void FakeUnit::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void FakeUnit::drop_idle_connections() {
  std::promise<void> dropped;
  asio::post(io_, [this, &dropped] {
    for (auto& [_, weak] : live_) {
      // A connection in the middle of a request or reply is left alone. The entry is not erased
      // here, as that would upset the loop: the close makes the pending read fail, and converse()
      // then does the clearing up.
      if (auto c = weak.lock(); c && c->idle) {
        error_code ec;
        c->socket.shutdown(tcp::socket::shutdown_both, ec);
        c->socket.close(ec);
      }
    }
    dropped.set_value();
  });
  // Once this returns the idle sockets are closed, so the test's next request cannot be served
  // over one of them.
  dropped.get_future().wait();
}

void FakeUnit::on_request(std::function<void(const Request&)> watcher) {
  std::lock_guard lock(mutex_);
  watcher_ = std::move(watcher);
}

Reply FakeUnit::answer(const Request& request) {
  Handler handler;
  std::function<void(const Request&)> watcher;
  {
    std::lock_guard lock(mutex_);
    // Logged before the reply is made, so a client that has its answer finds the request in the
    // log. With keep_log off, requests(), targets() and request_count() stay empty.
    if (options_.keep_log) log_.push_back(request);
    watcher = watcher_;
    const std::string key = key_ ? key_(request.target) : request.target;
    if (auto it = routes_.find(key); it != routes_.end())
      handler = it->second;
    else
      handler = fallback_;
  }
  // The lock is released by now, so watcher and handler may call route(), requests() and the like.
  // The watcher sees the request before the handler does.
  if (watcher) watcher(request);
  if (!handler) return Reply::status_only(404);
  // An exception leaving the handler would end converse() before its clearing up, with the
  // connection still counted as open; the client gets a 500 instead.
  try {
    return handler(request);
  } catch (...) {
    return Reply::text("the fake unit's handler threw", 500);
  }
}

void FakeUnit::accept() {
  acceptor_.async_accept([this](error_code ec, tcp::socket socket) {
    // No new accept is started after an error, which is how the chain ends when the destructor
    // closes the acceptor.
    if (ec) return;  // closed
    // Numbers start at 1 and are not reused, so tests can tell from Request::connection whether
    // two requests shared a connection.
    const std::uint64_t id = opened_.fetch_add(1) + 1;
    open_.fetch_add(1);
    auto c = std::make_shared<Connection>(std::move(socket), id);
    live_[id] = c;
    serve(std::move(c));
    accept();
  });
}

void FakeUnit::serve(std::shared_ptr<Connection> c) {
  asio::co_spawn(io_, converse(std::move(c)), asio::detached);
}

namespace {
// Keeps a connection open, reading and dropping whatever comes, until the
// client goes away.
asio::awaitable<void> hold(tcp::socket& socket) {
  char sink[4096];
  for (;;) {
    // The read is there to notice the client leaving: its close ends the read with an error.
    // Errors come back as values, so nothing is thrown.
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(sink), asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
  }
}
}  // namespace

asio::awaitable<void> FakeUnit::converse(std::shared_ptr<Connection> c) {
  // Kept across requests, because one read may already bring in the start of the next request.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser takes a single message, so each request gets a new one.
    http::request_parser<http::string_body> parser;
    parser.header_limit(1024 * 1024);
    parser.body_limit(64 * 1024 * 1024);
    // Bytes left in the buffer mean the next request has already begun, and
    // drop_idle_connections() must not count that as idle.
    c->idle = buffer.size() == 0;
    auto [ec, n] = co_await http::async_read(c->socket, buffer, parser, asio::as_tuple(asio::use_awaitable));
    c->idle = false;
    // Covers the client closing, a malformed or oversized request, and a socket closed by the
    // destructor or by drop_idle_connections().
    if (ec) break;

    Request request;
    const auto& m = parser.get();
    request.method = std::string(m.method_string());
    request.target = std::string(m.target());
    for (const auto& field : m) request.headers.emplace_back(field.name_string(), field.value());
    request.body = m.body();
    request.connection = c->id;
    request.at = std::chrono::steady_clock::now();

    // Runs on the one server thread, so a handler that blocks holds up every connection.
    // Reply::delay waits on a timer instead and delays this one alone.
    const Reply reply = answer(request);
    if (reply.delay.count() > 0) {
      asio::steady_timer timer(io_, reply.delay);
      co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    if (reply.fault == Reply::Fault::Close) break;
    if (reply.fault == Reply::Fault::Silence) {
      co_await hold(c->socket);
      break;
    }
    const bool head = request.method == "HEAD";
    // Must stay alive until the write is done, as asio::buffer only refers to it.
    const std::string bytes = reply_bytes(reply, head);
    auto [wec, wn] = co_await asio::async_write(c->socket, asio::buffer(bytes), asio::as_tuple(asio::use_awaitable));
    if (wec) break;
    if (!head && reply.generated) {
      // Sent piece by piece; a cut ends the connection mid-body.
      const std::uint64_t end = std::min(*reply.generated, reply.cut_after.value_or(*reply.generated));
      const bool chunked = reply.framing == Reply::Framing::Chunked;
      const std::size_t piece = chunked && reply.chunk_size > 0 ? reply.chunk_size : 64 * 1024;
      bool broken = false;
      // With the default piece, 100,000 bytes go out as 65,536 and then 34,464. A failed write,
      // mostly a client that left, ends the loop.
      for (std::uint64_t at = 0; at < end && !broken; at += piece) {
        // The running offset carries the pattern on across pieces, so the body does not depend on
        // how it was split.
        std::string part = generated_bytes(at, static_cast<std::size_t>(std::min<std::uint64_t>(piece, end - at)));
        if (chunked) {
          char size[32];
          std::snprintf(size, sizeof size, "%zx\r\n", part.size());
          part = size + part + "\r\n";
        }
        auto [gec, gn] = co_await asio::async_write(c->socket, asio::buffer(part), asio::as_tuple(asio::use_awaitable));
        broken = static_cast<bool>(gec);
      }
      // A cut body gets no closing chunk, so a client reading chunks sees it break off rather than
      // end.
      if (broken || reply.cut_after) break;
      if (chunked) {
        static constexpr std::string_view last = "0\r\n\r\n";
        auto [lec, ln] = co_await asio::async_write(c->socket, asio::buffer(last), asio::as_tuple(asio::use_awaitable));
        if (lec) break;
      }
    }
    if (!head && stalls(reply)) {
      co_await hold(c->socket);
      break;
    }
    // A raw reply's framing is not looked at, as its bytes were written by the test; it ends the
    // connection only through `close`.
    if (reply.close || (!reply.raw && reply.framing == Reply::Framing::UntilClose)) break;
  }
  // Every way out of the loop comes through here, so the socket, the table and the open count are
  // settled once. The error code is ignored because the client may already be gone.
  error_code ec;
  c->socket.shutdown(tcp::socket::shutdown_both, ec);
  c->socket.close(ec);
  live_.erase(c->id);
  open_.fetch_sub(1);
}

RefusingPort::RefusingPort() {
  // The socket is bound but never listens, so connects to its port are refused, and holding it
  // keeps other programs from taking the port meanwhile.
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("RefusingPort");
    std::abort();
  }
  port_ = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
// Starts a non-blocking connect and reports whether it completed within `wait`.
bool connects_within(int fd, const sockaddr_in& to, int wait_ms) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  // EINPROGRESS is the normal answer of a non-blocking connect that is still under way.
  if (errno != EINPROGRESS) return true;  // failed at once: not a hang either
  pollfd p{fd, POLLOUT, 0};
  // Zero means the time ran out with the connect still pending. Success and failure both wake
  // poll, so either counts as not hanging.
  return ::poll(&p, 1, wait_ms) != 0;
}
}  // namespace

HangingListener::HangingListener() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 0) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("HangingListener");
    std::abort();
  }
  port_ = ntohs(a.sin_port);
  // Fill the accept queue until one more connect stays pending.
  for (int i = 0; i < 64; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Kept open until the destructor, because the queue has to stay full for as long as the
    // listener is in use.
    fillers_.push_back(fd);
    if (!connects_within(fd, a, 200)) return;
  }
  std::fprintf(stderr, "HangingListener: connect() does not hang on this machine\n");
  std::abort();
}

HangingListener::~HangingListener() {
  for (int fd : fillers_) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

// Removes every stamp with the digits after it and keeps the rest: "/a?status&time=17&x=1" becomes
// "/a?status&x=1".
std::string without_time_stamp(std::string_view target) {
  static constexpr std::string_view STAMP = "&time=";
  std::string out(target);
  // The search goes on from the place of the removal, since the text behind the stamp has moved up
  // to it.
  for (std::size_t at = out.find(STAMP); at != std::string::npos; at = out.find(STAMP, at)) {
    std::size_t end = at + STAMP.size();
    while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
    out.erase(at, end - at);
  }
  return out;
}

std::optional<std::uint64_t> time_stamp(std::string_view target) {
  static constexpr std::string_view STAMP = "&time=";
  const std::size_t at = target.find(STAMP);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = target.substr(at + STAMP.size());
  std::uint64_t ms = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), ms);
  // No digits, or a number too large for 64 bits, gives nullopt. Text after the digits is ignored,
  // so "&time=17&x=1" gives 17.
  if (ec != std::errc() || end == rest.data()) return std::nullopt;
  return ms;
}

namespace {
bool is_poll(std::string_view target) {
  // The stamp comes off first, so "/a?status&time=17" counts as a poll while "/a?status&x=1" does
  // not.
  return target == "/getStatus" || without_time_stamp(target).ends_with("?status");
}
}  // namespace

bool is_status_read(std::string_view target) {
  return is_poll(target) || target.find("?sonosStatus&") != std::string_view::npos;
}

// Counted from the request log, so clear_log() starts the count again from 0.
std::size_t polls(const FakeUnit& unit) {
  std::size_t n = 0;
  for (const auto& t : unit.targets())
    if (is_poll(t)) ++n;
  return n;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds passes even with a limit
  // of 0. It runs on the caller's thread, about every 5 ms.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kit
