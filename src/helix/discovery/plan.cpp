/*
 * Builds the target lists of one search from a set of networks. The near list is completed for all
 * networks before any far address is taken, so a block near one network is not repeated as a far
 * block of another.
 */
#include "helix/discovery/plan.hpp"

#include <algorithm>
#include <unordered_set>

namespace helix::discovery {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;

Plan Plan::for_networks(const std::vector<Network>& networks, std::uint16_t port) {
  Plan plan;
  plan.port = port;
  if (networks.empty()) return plan;

  plan.broadcasts.emplace_back(address_v4::broadcast(), HELLO_PORT);

  // Every address carries the same port, so the address alone tells the
  // socket addresses apart.
  std::unordered_set<std::uint32_t> in_near;
  for (const Network& n : networks) {
    std::string text = n.cidr();
    // Two entries with the same text share one broadcast but may sit in different /24 blocks, so
    // each still adds its near addresses.
    if (std::find(plan.networks.begin(), plan.networks.end(), text) == plan.networks.end()) {
      plan.networks.push_back(std::move(text));
      plan.broadcasts.emplace_back(n.broadcast_address(), HELLO_PORT);
    }
    for (const address_v4& a : n.near()) {
      if (in_near.insert(a.to_uint()).second) plan.near.emplace_back(a, port);
    }
  }

  std::unordered_set<std::uint32_t> in_far;
  for (const Network& n : networks) {
    for (const address_v4& a : n.far(FAR_PER_NETWORK)) {
      // The per-network limit applies before duplicates are dropped, the total after. Two large
      // separate networks fill all 2048 places, leaving none for a third.
      if (plan.far.size() >= FAR_TOTAL) break;
      const std::uint32_t key = a.to_uint();
      if (in_near.contains(key) || !in_far.insert(key).second) continue;
      plan.far.emplace_back(a, port);
    }
  }
  return plan;
}

Plan Plan::for_local_networks(std::uint16_t port) { return for_networks(local_networks(), port); }

}  // namespace helix::discovery
