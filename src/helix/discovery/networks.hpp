#pragma once
// The machine's usable local networks: the private IPv4 networks that a
// search for units may cover.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

namespace helix::discovery {

using boost::asio::ip::address_v4;

// True inside 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16.
bool is_private_ipv4(address_v4 address);

// The number of one bits in a netmask.
std::uint8_t prefix_length(address_v4 netmask);

// One local IPv4 network as seen from one interface address.
//
// A network whose prefix is wider than the private block that holds `addr`
// (192.168.0.5/8, say) is taken as that block: a search must never reach
// public addresses, whatever an interface claims. The derived values below
// all use that clipped prefix.
struct Network {
  address_v4 addr;          // the machine's own address on the network
  std::uint8_t prefix = 0;  // as the interface gives it

  // The prefix the search uses: `prefix`, narrowed to the private block.
  std::uint8_t searched_prefix() const;
  address_v4 network_address() const;
  address_v4 broadcast_address() const;

  // "192.168.1.0/24": the network address and the searched prefix.
  std::string cidr() const;
  // The host range's addresses within the /24 block that holds `addr`,
  // ascending, the own address included.
  std::vector<address_v4> near() const;
  // At most `limit` host addresses from the network's other /24 blocks that
  // lie within 16 blocks of the own one, nearest block first (the lower
  // before the upper at one distance), each block ascending.
  std::vector<address_v4> far(std::size_t limit) const;

  bool operator==(const Network&) const = default;
};

// One address of one interface, as the system lists it.
struct InterfaceAddress {
  std::string name;
  unsigned flags = 0;                // the interface's IFF_* flags
  std::optional<address_v4> address; // none for other address families
  address_v4 netmask;                // zero when the system gives none
};

// The keep rules: IPv4, not loopback or link-local, on a running interface
// that is not point-to-point, private, prefix 8 to 30; one entry per network
// text, the first listed. Order kept.
std::vector<Network> select_networks(const std::vector<InterfaceAddress>& entries);

// The system's interface addresses in the order it gives them (getifaddrs);
// empty when they cannot be read.
std::vector<InterfaceAddress> interface_addresses();

// select_networks of interface_addresses. Never fails.
std::vector<Network> local_networks();

}  // namespace helix::discovery
