#pragma once
// A unit's Hello answer on a loopback address, on its own thread.
#include <array>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

namespace kit {

class HelloResponder {
 public:
  struct Script {
    std::string answer = "Viroziv Helix";
    std::chrono::milliseconds delay{0};  // after the first Hello arrives
    int copies = 1;                      // the same answer sent this often
  };

  // Binds to host:port (any 127.x.y.z works on Linux loopback; port 0 lets
  // the system choose).
  explicit HelloResponder(Script script, const std::string& host = "127.0.0.1",
                          std::uint16_t port = 0);
  ~HelloResponder();
  HelloResponder(const HelloResponder&) = delete;
  HelloResponder& operator=(const HelloResponder&) = delete;

  boost::asio::ip::udp::endpoint endpoint() const { return endpoint_; }
  int hellos_received() const { return hellos_.load(); }

 private:
  void receive();

  Script script_;
  boost::asio::io_context io_;
  boost::asio::ip::udp::socket socket_;
  boost::asio::ip::udp::endpoint endpoint_;
  boost::asio::ip::udp::endpoint sender_;
  std::array<char, 64> buffer_{};
  std::atomic<int> hellos_{0};
  std::vector<std::unique_ptr<boost::asio::steady_timer>> timers_;
  std::thread thread_;
};

}  // namespace kit
