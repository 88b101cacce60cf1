/*
 * Answers a UDP "Hello" from a background thread. The constructor binds the socket, arms a receive
 * and starts the thread; the handler arms the next receive after each datagram. Each exact "Hello"
 * is counted, but only the first starts the timer that sends the scripted copies.
 */
#include "kit/hello_responder.hpp"

#include <boost/asio/steady_timer.hpp>

namespace kit {

namespace asio = boost::asio;
using asio::ip::udp;

HelloResponder::HelloResponder(Script script, const std::string& host, std::uint16_t port)
    : script_(std::move(script)), socket_(io_) {
  socket_.open(udp::v4());
  socket_.bind(udp::endpoint(asio::ip::make_address_v4(host), port));
  endpoint_ = socket_.local_endpoint();
  // Armed before run(), which would return at once without pending work.
  receive();
  thread_ = std::thread([this] { io_.run(); });
}

HelloResponder::~HelloResponder() {
  asio::post(io_, [this] { socket_.close(); });
  io_.stop();
  thread_.join();
}

void HelloResponder::receive() {
  socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](auto ec, std::size_t n) {
    if (ec) return;
    if (std::string_view(buffer_.data(), n) == "Hello" && hellos_.fetch_add(1) == 0) {
      auto timer = std::make_unique<asio::steady_timer>(io_, script_.delay);
      // Copied, because the next receive may overwrite sender_ before the timer fires.
      const udp::endpoint to = sender_;
      timer->async_wait([this, to](auto wec) {
        if (wec) return;
        for (int i = 0; i < script_.copies; ++i) {
          boost::system::error_code sec;
          socket_.send_to(asio::buffer(script_.answer), to, 0, sec);
        }
      });
      timers_.push_back(std::move(timer));
    }
    receive();
  });
}

}  // namespace kit
