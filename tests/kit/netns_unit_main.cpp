// A fake unit for the test network, run inside a unit's namespace:
//   netns_unit --host ADDRESS [--port PORT] [--mode helix|b-series|web|junk]
//              [--cgi NAME] [--hello TEXT | --no-hello]
// HTTP on ADDRESS:PORT (port 80 by default) answers as a Helix, as a
// B-series unit under the CGI name (b2cgi.fcgi by default), as a web server
// that knows nothing (404), or with bytes that are no HTTP at all. Unless
// --no-hello is given, a UDP socket on 0.0.0.0:1956, so that broadcasts
// arrive too, answers every "Hello" with the text (by default "Viroziv
// Helix ADDRESS"). Prints "ready" once both listen and runs until SIGINT or
// SIGTERM.
//
// It binds the wildcard address for Hello, so it refuses to start outside
// the test network: TESTNET_UNIT_NS must name the namespace it runs in.
#include <array>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "helix/discovery/plan.hpp"
#include "kit/fake_unit.hpp"
#include "kit/testnet_guard.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::udp;

// True when this process sits in one of the harness's unit namespaces.
bool inside_a_unit_namespace() {
  const char* list = std::getenv("TESTNET_UNIT_NS");
  std::istringstream names(list ? list : "");
  for (std::string ns; names >> ns;) {
    if (kit::in_netns(ns)) return true;
  }
  return false;
}

// Answers "Hello" datagrams on its own thread.
class HelloAnswer {
 public:
  explicit HelloAnswer(std::string text) : text_(std::move(text)), socket_(io_) {
    socket_.open(udp::v4());
    socket_.set_option(asio::socket_base::reuse_address(true));
    socket_.bind(udp::endpoint(asio::ip::address_v4::any(), helix::discovery::HELLO_PORT));
    receive();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~HelloAnswer() {
    io_.stop();
    thread_.join();
  }

 private:
  void receive() {
    socket_.async_receive_from(asio::buffer(buffer_), sender_, [this](auto ec, std::size_t n) {
      if (ec) return;
      if (std::string_view(buffer_.data(), n) == "Hello") {
        boost::system::error_code sec;
        socket_.send_to(asio::buffer(text_), sender_, 0, sec);
      }
      receive();
    });
  }

  std::string text_;
  asio::io_context io_;
  udp::socket socket_;
  udp::endpoint sender_;
  std::array<char, 64> buffer_{};
  std::thread thread_;
};

int usage() {
  std::cerr << "usage: netns_unit --host ADDRESS [--port PORT] [--mode helix|b-series|web|junk]\n"
               "                  [--cgi NAME] [--hello TEXT | --no-hello]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kit::FakeUnit::Options options;
  options.port = 80;
  options.keep_log = false;
  std::string mode = "helix";
  std::string cgi = "b2cgi.fcgi";
  std::optional<std::string> hello_text;
  bool hello = true;
  bool have_host = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--host" && has_value) {
      options.host = argv[++i];
      have_host = true;
    } else if (arg == "--port" && has_value) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return usage();
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--mode" && has_value) {
      mode = argv[++i];
    } else if (arg == "--cgi" && has_value) {
      cgi = argv[++i];
    } else if (arg == "--hello" && has_value) {
      hello_text = argv[++i];
    } else if (arg == "--no-hello") {
      hello = false;
    } else {
      return usage();
    }
  }
  if (!have_host || (mode != "helix" && mode != "b-series" && mode != "web" && mode != "junk"))
    return usage();
  if (!inside_a_unit_namespace()) {
    std::cerr << "netns_unit: refusing to start outside the test network's unit namespaces\n";
    return 3;
  }

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // Blocked before any thread starts, so only sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    kit::FakeUnit unit(options);
    if (mode == "b-series") {
      unit.be_b_series(cgi);
    } else if (mode == "web") {
      unit.be_web_server();
    } else if (mode == "junk") {
      kit::Reply junk;
      junk.raw = "SSH-2.0-OpenSSH_9.2\r\n";
      junk.close = true;
      unit.route("/getStatus", junk);
      unit.fallback([junk](const kit::Request&) { return junk; });
    }
    std::unique_ptr<HelloAnswer> answer;
    if (hello) answer = std::make_unique<HelloAnswer>(hello_text.value_or("Viroziv Helix " + options.host));
    std::cout << "ready" << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception& e) {
    std::cerr << "netns_unit: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
