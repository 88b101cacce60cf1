/*
 * Turns the system's interface list into private IPv4 networks and works out which host addresses
 * a search may try. The list is read into plain entries first and filtered in a separate step, so
 * the filter works on any list of entries. Address sums are done on host-order integers, and the
 * bounds of each network come from its clipped prefix. One address list covers the machine's own
 * /24 block, the other spreads outwards from it.
 */
#include "helix/discovery/networks.hpp"

#include <algorithm>
#include <bit>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace helix::discovery {

namespace {

struct Block {
  std::uint32_t base;
  std::uint8_t prefix;
};

// Each base has its host bits clear, because private_block compares it with a masked address. The
// blocks do not overlap, so their order does not matter.
constexpr Block PRIVATE_BLOCKS[] = {
    {0x0A000000u, 8},   // 10.0.0.0/8
    {0xAC100000u, 12},  // 172.16.0.0/12
    {0xC0A80000u, 16},  // 192.168.0.0/16
};

constexpr std::uint32_t mask_of(unsigned prefix) {
  // Shifting a 32-bit value by 32 is undefined, so prefix 0 is answered before the shift. Prefix
  // 24 gives 0xFFFFFF00.
  if (prefix == 0) return 0;
  if (prefix >= 32) return 0xFFFFFFFFu;
  return 0xFFFFFFFFu << (32 - prefix);
}

const Block* private_block(std::uint32_t a) {
  for (const Block& b : PRIVATE_BLOCKS) {
    if ((a & mask_of(b.prefix)) == b.base) return &b;
  }
  return nullptr;
}

// The host range as signed bounds, so that /31 and /32 come out empty
// instead of wrapping round.
struct Range {
  std::int64_t first;
  std::int64_t last;
  bool holds(std::int64_t a) const { return a >= first && a <= last; }
};

Range host_range(const Network& n) {
  return {static_cast<std::int64_t>(n.network_address().to_uint()) + 1,
          static_cast<std::int64_t>(n.broadcast_address().to_uint()) - 1};
}

}  // namespace

bool is_private_ipv4(address_v4 address) { return private_block(address.to_uint()) != nullptr; }

std::uint8_t prefix_length(address_v4 netmask) {
  // A zero netmask gives 0, which select_networks drops.
  return static_cast<std::uint8_t>(std::popcount(netmask.to_uint()));
}

std::uint8_t Network::searched_prefix() const {
  const std::uint8_t own = std::min<std::uint8_t>(prefix, 32);
  if (const Block* b = private_block(addr.to_uint()); b && own < b->prefix) return b->prefix;
  return own;
}

address_v4 Network::network_address() const {
  return address_v4(addr.to_uint() & mask_of(searched_prefix()));
}

address_v4 Network::broadcast_address() const {
  return address_v4(addr.to_uint() | ~mask_of(searched_prefix()));
}

std::string Network::cidr() const {
  return network_address().to_string() + "/" + std::to_string(searched_prefix());
}

std::vector<address_v4> Network::near() const {
  const Range hosts = host_range(*this);
  const std::int64_t base = addr.to_uint() & 0xFFFFFF00u;
  std::vector<address_v4> out;
  for (std::int64_t a = base; a <= base + 255; ++a) {
    if (hosts.holds(a)) out.emplace_back(static_cast<std::uint32_t>(a));
  }
  return out;
}

std::vector<address_v4> Network::far(std::size_t limit) const {
  constexpr std::int64_t MAX_DISTANCE = 16;
  std::vector<address_v4> out;
  const Range hosts = host_range(*this);
  // Dropping the low eight bits numbers the /24 blocks, so neighbours differ by one.
  const std::int64_t own = addr.to_uint() >> 8;
  const std::int64_t first = network_address().to_uint() >> 8;
  const std::int64_t last = broadcast_address().to_uint() >> 8;
  for (std::int64_t d = 1; d <= MAX_DISTANCE; ++d) {
    for (const std::int64_t block : {own - d, own + d}) {
      if (block < first || block > last) continue;
      for (std::int64_t a = block << 8; a <= (block << 8) + 255; ++a) {
        if (out.size() >= limit) return out;
        // Only the ends of the whole network are left out, so .0 and .255 of an inner block count
        // as hosts.
        if (hosts.holds(a)) out.emplace_back(static_cast<std::uint32_t>(a));
      }
    }
  }
  return out;
}

std::vector<Network> select_networks(const std::vector<InterfaceAddress>& entries) {
  std::vector<Network> kept;
  std::vector<std::string> seen;
  for (const InterfaceAddress& e : entries) {
    if (!e.address) continue;
    const std::uint32_t a = e.address->to_uint();
    if ((a >> 24) == 127 || (a >> 16) == 0xA9FE) continue;  // loopback, 169.254/16
    if ((e.flags & IFF_POINTOPOINT) != 0 || (e.flags & IFF_RUNNING) == 0) continue;
    if (!is_private_ipv4(*e.address)) continue;
    const std::uint8_t prefix = prefix_length(e.netmask);
    if (prefix < 8 || prefix > 30) continue;
    Network n{*e.address, prefix};
    std::string text = n.cidr();
    if (std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
    seen.push_back(std::move(text));
    kept.push_back(n);
  }
  return kept;
}

std::vector<InterfaceAddress> interface_addresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::vector<InterfaceAddress> out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    InterfaceAddress e;
    e.name = i->ifa_name ? i->ifa_name : "";
    e.flags = i->ifa_flags;
    // ifa_addr may be null. Such entries, like those of other families, are still listed but
    // without an address, and select_networks passes over them.
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
      const auto* sin = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      e.address = address_v4(ntohl(sin->sin_addr.s_addr));
      if (i->ifa_netmask) {
        const auto* mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask);
        e.netmask = address_v4(ntohl(mask->sin_addr.s_addr));
      }
    }
    out.push_back(std::move(e));
  }
  // The entries hold copies of names and addresses, so the system's list can be released here.
  freeifaddrs(list);
  return out;
}

std::vector<Network> local_networks() { return select_networks(interface_addresses()); }

}  // namespace helix::discovery
