#pragma once
// What one search probes: where the Hello goes, which addresses are swept
// first and which last, and which networks the user is told about.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include "helix/discovery/networks.hpp"

namespace helix::discovery {

// Units answer Hello on this UDP port.
inline constexpr std::uint16_t HELLO_PORT = 1956;
// Far addresses taken from one network, and in all.
inline constexpr std::size_t FAR_PER_NETWORK = 1024;
inline constexpr std::size_t FAR_TOTAL = 2048;

struct Plan {
  // The limited broadcast first, then each network's directed broadcast.
  std::vector<boost::asio::ip::udp::endpoint> broadcasts;
  // The own /24 blocks, swept first.
  std::vector<boost::asio::ip::tcp::endpoint> near;
  // The neighbouring blocks, swept last.
  std::vector<boost::asio::ip::tcp::endpoint> far;
  // Each searched network's CIDR text, once.
  std::vector<std::string> networks;
  // The TCP port of near and far, also asked on for Hello answers.
  std::uint16_t port = 0;

  // With no networks the plan is empty: not even the limited broadcast, so
  // that a machine without a private network sends nothing.
  static Plan for_networks(const std::vector<Network>& networks, std::uint16_t port);
  // for_networks of local_networks.
  static Plan for_local_networks(std::uint16_t port);

  bool operator==(const Plan&) const = default;
};

}  // namespace helix::discovery
