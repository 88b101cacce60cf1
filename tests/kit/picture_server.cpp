/*
 * Serves a fixed set of picture routes over plain HTTP through a FakeUnit, with an optional TLS
 * front. The front decrypts on its own thread, opens one plain connection to the FakeUnit per
 * handshaken client and copies bytes both ways, so both schemes reach the same routes. Its
 * certificate comes from test_ca(), which runs the openssl command and keeps the result for the
 * process. The HTTP server has to be up first, because the front needs its port.
 */
#include "kit/picture_server.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace kit {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

const TestCa& test_ca() {
  // A function-local static is initialised once even when several threads call; if this throws,
  // the next call tries again in a new folder.
  static const TestCa ca = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "dorvane-test-ca-XXXXXX").string();
    // mkdtemp() replaces the X's in pattern itself, so the folder's name is only known after the
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path dir = pattern;
    {
      std::ofstream ext(dir / "leaf.ext");
      ext << "basicConstraints=CA:FALSE\n"
             "subjectAltName=DNS:pics.test,IP:127.0.0.2,IP:203.0.114.7\n";
    }
    const std::string d = dir.string();
    const std::string script =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Dorvane test CA' && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
        "-keyout leaf.key -out leaf.csr -subj '/CN=pics.test' && "
        "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out leaf.pem -days 2 -extfile leaf.ext";
    // The parentheses let one redirection silence every command, and the && chain turns the first
    // failure into the exit status.
    if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0)
      throw std::runtime_error("openssl could not make the test CA");
    return TestCa{dir / "ca.pem", dir / "leaf.pem", dir / "leaf.key"};
  }();
  return ca;
}

// HTTPS on its own port, each connection's plain bytes passed to and from
// the HTTP server, so routes, logs and connection counts stay in one place.
class PictureServer::TlsFront {
 public:
  TlsFront(const std::string& host, std::uint16_t port, std::uint16_t plain_port)
      : context_(ssl::context::tls_server), acceptor_(io_), plain_(asio::ip::make_address(host), plain_port) {
    const auto& ca = test_ca();
    context_.use_certificate_chain_file(ca.cert_file.string());
    context_.use_private_key_file(ca.key_file.string(), ssl::context::pem);
    const tcp::endpoint at(asio::ip::make_address(host), port);
    acceptor_.open(at.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(at);
    acceptor_.listen();
    // With port 0 the system has chosen by now, so the number is read back from the socket.
    port_ = acceptor_.local_endpoint().port();
    asio::co_spawn(io_, accept(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~TlsFront() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  std::size_t accepted() const { return accepted_.load(); }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      boost::system::error_code ec;
      auto socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      // Counted before the handshake, so a client that rejects the certificate counts too.
      ++accepted_;
      asio::co_spawn(io_, relay(std::move(socket)), asio::detached);
    }
  }

  // Copies one direction until end of stream or an error. It holds only references, so the calling
  // coroutine must keep both streams alive until it returns.
  template <typename From, typename To>
  static asio::awaitable<void> pump(From& from, To& to) {
    std::array<char, 16384> buffer;
    for (;;) {
      boost::system::error_code ec;
      const auto n = co_await from.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
      if (ec || n == 0) co_return;
      co_await asio::async_write(to, asio::buffer(buffer.data(), n), asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
    }
  }

  asio::awaitable<void> relay(tcp::socket socket) {
    // Shared by two coroutines, one per direction, which may end in either order.
    auto stream = std::make_shared<ssl::stream<tcp::socket>>(std::move(socket), context_);
    auto plain = std::make_shared<tcp::socket>(io_);
    boost::system::error_code ec;
    co_await stream->async_handshake(ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    co_await plain->async_connect(plain_, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    asio::co_spawn(io_, [stream, plain]() -> asio::awaitable<void> {
      co_await pump(*plain, *stream);
      boost::system::error_code ignored;
      // Ends the pending read on the client side too, so the other pump stops once the HTTP server
      // has closed.
      stream->lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    }, asio::detached);
    co_await pump(*stream, *plain);
    // Closes only the sending half: the HTTP server sees the end of input while the rest of its
    // answer can still flow back.
    plain->shutdown(tcp::socket::shutdown_send, ec);
  }

  asio::io_context io_;
  ssl::context context_;
  tcp::acceptor acceptor_;
  tcp::endpoint plain_;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> accepted_{0};
  std::thread thread_;
};

namespace {

Reply typed(std::string type, std::string body) {
  Reply r;
  if (!type.empty()) r.headers = {{"Content-Type", std::move(type)}};
  r.body = std::move(body);
  return r;
}

}  // namespace

PictureServer::PictureServer(Options options)
    : options_(std::move(options)),
      http_(std::make_unique<FakeUnit>(FakeUnit::Options{options_.host, options_.port, true})) {
  auto& s = *http_;
  // PNG_BYTES holds zero bytes; building from the view keeps all 33.
  const std::string png(PNG_BYTES);
  s.route("/a.png", typed("image/png", png));
  s.route("/none", typed("", png));
  s.route("/octet", typed("application/octet-stream", png));
  s.route("/page", typed("text/html", "<html></html>"));
  s.route("/capital", typed("Image/PNG", png));
  s.route("/json", typed("application/json", "{}"));
  Reply declared = typed("image/png", "");
  declared.declared_length = PICTURE_LIMIT + 1;
  s.route("/declared-too-big", declared);
  s.route("/exact", typed("image/jpeg", std::string(PICTURE_LIMIT, 'p')));
  // One byte over: 8 MiB is 128 pieces of 64 KiB, so only the very last byte passes the limit.
  Reply chunked = typed("image/jpeg", std::string(PICTURE_LIMIT + 1, 'p'));
  chunked.framing = Reply::Framing::Chunked;
  chunked.chunk_size = 64 * 1024;
  s.route("/chunked-too-big", chunked);
  // /redirect/3 leads to /redirect/2, /redirect/1 and then /a.png: three redirects before the
  // picture.
  for (int n = 1; n <= 8; ++n)
    s.route("/redirect/" + std::to_string(n),
            Reply::redirect(n == 1 ? "/a.png" : "/redirect/" + std::to_string(n - 1)));
  s.route("/to-private", Reply::redirect(options_.private_url));
  s.route("/to-name", Reply::redirect(options_.name_url));
  if (options_.tls) tls_ = std::make_unique<TlsFront>(options_.host, options_.tls_port, http_->port());
}

// Defined here because destroying tls_ needs the complete TlsFront; tls_ goes before http_, being
// declared after it.
PictureServer::~PictureServer() = default;

std::uint16_t PictureServer::tls_port() const { return tls_ ? tls_->port() : 0; }
std::size_t PictureServer::tls_connections() const { return tls_ ? tls_->accepted() : 0; }

std::string PictureServer::url(std::string_view target) const {
  return "http://" + options_.host + ":" + std::to_string(port()) + std::string(target);
}

std::string PictureServer::tls_url(std::string_view target) const {
  // Uses the certificate's name, so the client must itself resolve pics.test to the host and trust
  // ca_file.
  return "https://pics.test:" + std::to_string(tls_port()) + std::string(target);
}

}  // namespace kit
