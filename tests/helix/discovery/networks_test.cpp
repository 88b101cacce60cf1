// ctest-label: discovery
// The network arithmetic and the keep rules, on interface records written
// out here: nothing in this file reads the machine's interfaces.
#include "helix/discovery/networks.hpp"

#include <gtest/gtest.h>

#include <net/if.h>

namespace {

using helix::discovery::address_v4;
using helix::discovery::InterfaceAddress;
using helix::discovery::is_private_ipv4;
using helix::discovery::Network;
using helix::discovery::prefix_length;
using helix::discovery::select_networks;

// Throws on malformed text, so a typo in a table ends the test instead of comparing against a
// wrong address.
address_v4 ip(const char* text) { return boost::asio::ip::make_address_v4(text); }
// The address keeps its host bits: near() and far() are centred on it, while cidr() masks them
// off.
Network net(const char* text, std::uint8_t prefix) { return {ip(text), prefix}; }

TEST(PrivateAddress, ThreeBlocksAndNothingBeside) {
  const struct {
    const char* address;
    bool is_private;
  } cases[] = {
      {"9.255.255.255", false},   {"10.0.0.0", true},        {"10.255.255.255", true},
      {"11.0.0.0", false},        {"172.15.255.255", false}, {"172.16.0.0", true},
      {"172.31.255.255", true},   {"172.32.0.0", false},     {"192.167.255.255", false},
      {"192.168.0.0", true},      {"192.168.255.255", true}, {"192.169.0.0", false},
      {"127.0.0.1", false},       {"169.254.1.1", false},    {"255.255.255.255", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_private_ipv4(ip(c.address)), c.is_private) << c.address;
}

TEST(PrefixLength, CountsOneBits) {
  EXPECT_EQ(prefix_length(ip("255.255.255.0")), 24);
  EXPECT_EQ(prefix_length(ip("255.255.240.0")), 20);
  EXPECT_EQ(prefix_length(ip("255.255.255.255")), 32);
  EXPECT_EQ(prefix_length(ip("0.0.0.0")), 0);
}

TEST(Network, DerivedValues) {
  const struct {
    Network n;
    const char* cidr;
    const char* broadcast;
    // near() gives the 256 addresses that share the own address's first three bytes, cut to the
    // network and without its network and broadcast addresses. A /24 loses both, 254; 10.1.5.x
    // inside a /16 loses neither, 256; 10.1.0.x loses only the network address, 255; a /25 leaves
    // 128 - 2 = 126.
    std::size_t near;
    const char* near_first;
    const char* near_last;
  } cases[] = {
      {net("192.168.1.37", 24), "192.168.1.0/24", "192.168.1.255", 254, "192.168.1.1", "192.168.1.254"},
      {net("10.1.5.20", 16), "10.1.0.0/16", "10.1.255.255", 256, "10.1.5.0", "10.1.5.255"},
      {net("10.1.0.20", 16), "10.1.0.0/16", "10.1.255.255", 255, "10.1.0.1", "10.1.0.255"},
      {net("10.1.255.20", 16), "10.1.0.0/16", "10.1.255.255", 255, "10.1.255.0", "10.1.255.254"},
      {net("192.168.7.9", 30), "192.168.7.8/30", "192.168.7.11", 2, "192.168.7.9", "192.168.7.10"},
      {net("192.168.7.200", 25), "192.168.7.128/25", "192.168.7.255", 126, "192.168.7.129", "192.168.7.254"},
      {net("172.31.0.5", 16), "172.31.0.0/16", "172.31.255.255", 255, "172.31.0.1", "172.31.0.255"},
      // Wider than the private block: taken as the block.
      {net("192.168.0.5", 8), "192.168.0.0/16", "192.168.255.255", 255, "192.168.0.1", "192.168.0.255"},
      {net("172.20.3.4", 8), "172.16.0.0/12", "172.31.255.255", 256, "172.20.3.0", "172.20.3.255"},
      {net("10.9.8.7", 8), "10.0.0.0/8", "10.255.255.255", 256, "10.9.8.0", "10.9.8.255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cidr);
    EXPECT_EQ(c.n.cidr(), c.cidr);
    EXPECT_EQ(c.n.broadcast_address(), ip(c.broadcast));
    const auto near = c.n.near();
    // Stops here on a wrong count, because front() and back() are undefined on an empty vector.
    ASSERT_EQ(near.size(), c.near);
    EXPECT_EQ(near.front(), ip(c.near_first));
    EXPECT_EQ(near.back(), ip(c.near_last));
    EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
    EXPECT_NE(std::find(near.begin(), near.end(), c.n.addr), near.end()) << "own address left out";
  }
}

// A /31 holds two addresses and a /32 one, and the network and broadcast addresses use them up.
TEST(Network, NoHostsInSlash31AndSlash32) {
  for (std::uint8_t prefix : {31, 32}) {
    const Network n = net("192.168.1.0", prefix);
    // The cast makes the prefix print as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_TRUE(n.near().empty()) << int(prefix);
    EXPECT_TRUE(n.far(1024).empty()) << int(prefix);
  }
}

TEST(NetworkFar, BlocksByDistanceLowerFirst) {
  const auto far = net("10.1.5.20", 16).far(1024);
  ASSERT_EQ(far.size(), 1024u);
  // Distance is counted in blocks of 256 from the own block 5: one away gives 4 and 6, two away
  // gives 3 and 7. These four full blocks use up the limit of 1024.
  const char* block_starts[] = {"10.1.4.0", "10.1.6.0", "10.1.3.0", "10.1.7.0"};
  for (std::size_t b = 0; b < 4; ++b) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(far[b * 256 + i], address_v4(ip(block_starts[b]).to_uint() + i)) << b << " " << i;
    }
  }
}

TEST(NetworkFar, EdgesOfTheNetwork) {
  // The own block first in the network: only blocks above, the network
  // address is in the own block so every far address is a host.
  auto far = net("10.1.0.20", 16).far(1024);
  ASSERT_EQ(far.size(), 1024u);
  EXPECT_EQ(far.front(), ip("10.1.1.0"));
  EXPECT_EQ(far[256], ip("10.1.2.0"));
  EXPECT_EQ(far.back(), ip("10.1.4.255"));

  // The own block last: blocks below, nearest first.
  far = net("10.1.255.20", 16).far(1024);
  ASSERT_EQ(far.size(), 1024u);
  EXPECT_EQ(far.front(), ip("10.1.254.0"));
  EXPECT_EQ(far.back(), ip("10.1.251.255"));

  // A /23 has one other block, whose first address is the network address.
  far = net("192.168.3.9", 23).far(1024);
  ASSERT_EQ(far.size(), 255u);
  EXPECT_EQ(far.front(), ip("192.168.2.1"));
  EXPECT_EQ(far.back(), ip("192.168.2.255"));

  // Prefix 24 and longer: nothing far.
  EXPECT_TRUE(net("192.168.3.9", 24).far(1024).empty());
  EXPECT_TRUE(net("192.168.3.9", 30).far(1024).empty());
}

TEST(NetworkFar, LimitAndDistanceCap) {
  // The limit can stop inside a block.
  auto far = net("10.1.5.20", 16).far(300);
  ASSERT_EQ(far.size(), 300u);
  // Block 4 gives 256, so 44 are left for block 6: .0 to .43.
  EXPECT_EQ(far.back(), ip("10.1.6.43"));
  EXPECT_TRUE(net("10.1.5.20", 16).far(0).empty());

  // Only blocks within 16 of the own one, however large the network.
  far = net("10.100.100.1", 8).far(1'000'000);
  ASSERT_EQ(far.size(), 32u * 256);
  // Blocks 84 to 99 and 101 to 116 qualify. At distance 16 the lower block still goes first, so 84
  // fills the 256 places before the last 256, and 116 fills those.
  EXPECT_EQ(far[far.size() - 512], ip("10.100.84.0"));
  EXPECT_EQ(far.back(), ip("10.100.116.255"));
  // Block 0 has no neighbours below it in the network, so only the 16 above count.
  EXPECT_EQ(net("10.0.0.1", 8).far(1'000'000).size(), 16u * 256);
}

TEST(NetworkFar, NeverLeavesThePrivateBlock) {
  // 172.16.0.9/10 would run from 172.0.0.0 to 172.63.255.255.
  const Network cases[] = {net("172.16.0.9", 10), net("172.31.255.9", 8), net("192.168.0.5", 8),
                           net("192.168.255.5", 9)};
  for (const Network& n : cases) {
    SCOPED_TRACE(n.cidr());
    EXPECT_TRUE(is_private_ipv4(n.network_address()));
    EXPECT_TRUE(is_private_ipv4(n.broadcast_address()));
    for (const auto& a : n.near()) ASSERT_TRUE(is_private_ipv4(a)) << a;
    const auto far = n.far(1'000'000);
    // Each own block sits at one end of its private block, so only the 16 blocks on the other side
    // of it remain. The network or broadcast address at that end lies in the own block and costs
    // the far list nothing.
    EXPECT_EQ(far.size(), 16u * 256);
    for (const auto& a : far) ASSERT_TRUE(is_private_ipv4(a)) << a;
  }
  EXPECT_EQ(net("172.16.0.9", 10).far(1).front(), ip("172.16.1.0"));
  EXPECT_EQ(net("172.31.255.9", 8).far(1).front(), ip("172.31.254.0"));
}

constexpr unsigned LAN = IFF_UP | IFF_BROADCAST | IFF_RUNNING | IFF_MULTICAST;

// Fills in an address every time, so the record of an interface address that is not IPv4 has to be
// built directly, with std::nullopt.
InterfaceAddress entry(const char* name, unsigned flags, const char* address, const char* mask) {
  return {name, flags, ip(address), ip(mask)};
}

// The rows take the rules to their edges one entry at a time. Prefixes 8 and 30 are kept while 7
// and 31 are refused, and an all-zero mask counts as prefix 0, so it fails the same range.
TEST(KeepRules, OneEntryAtATime) {
  const struct {
    InterfaceAddress e;
    bool kept;
    const char* why;
  } cases[] = {
      {entry("en0", LAN, "192.168.1.37", "255.255.255.0"), true, "an ordinary home network"},
      {entry("lo0", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, "127.0.0.1", "255.0.0.0"), false, "loopback"},
      // Loopback by address, even on an interface not flagged so.
      {entry("en0", LAN, "127.5.0.1", "255.255.0.0"), false, "127/8"},
      {entry("en0", LAN, "169.254.10.1", "255.255.0.0"), false, "link-local"},
      {entry("utun3", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, "10.8.0.2", "255.255.255.0"), false,
       "VPN point-to-point"},
      {entry("en1", IFF_UP | IFF_BROADCAST, "10.0.0.5", "255.255.255.0"), false, "up but not running"},
      {entry("en0", LAN, "8.8.8.8", "255.255.255.0"), false, "public"},
      {entry("en0", LAN, "172.32.0.5", "255.255.0.0"), false, "just above 172.16/12"},
      {entry("en0", LAN, "172.31.0.5", "255.255.0.0"), true, "top of 172.16/12"},
      {entry("en0", LAN, "172.15.255.1", "255.255.0.0"), false, "just below 172.16/12"},
      {entry("en0", LAN, "192.169.0.1", "255.255.255.0"), false, "just above 192.168/16"},
      {entry("en0", LAN, "10.1.2.3", "255.255.255.252"), true, "prefix 30"},
      {entry("en0", LAN, "10.1.2.3", "255.255.255.254"), false, "prefix 31"},
      {entry("en0", LAN, "10.1.2.3", "255.255.255.255"), false, "prefix 32"},
      {entry("en0", LAN, "10.1.2.3", "255.0.0.0"), true, "prefix 8"},
      {entry("en0", LAN, "10.1.2.3", "254.0.0.0"), false, "prefix 7"},
      {entry("en0", LAN, "10.1.2.3", "0.0.0.0"), false, "no netmask"},
      {InterfaceAddress{"en0", LAN, std::nullopt, ip("0.0.0.0")}, false, "not IPv4"},
  };
  for (const auto& c : cases) {
    const auto kept = select_networks({c.e});
    if (c.kept) {
      ASSERT_EQ(kept.size(), 1u) << c.why;
      // The record passes through unchanged: the host bits stay in the address, because near() and
      // far() need the machine's own place in the network, and the prefix is the mask's own. A
      // kept row must have an address, or this dereference would be undefined.
      EXPECT_EQ(kept[0].addr, *c.e.address) << c.why;
      EXPECT_EQ(kept[0].prefix, prefix_length(c.e.netmask)) << c.why;
    } else {
      EXPECT_TRUE(kept.empty()) << c.why;
    }
  }
}

TEST(KeepRules, OneNetworkPerTextInSystemOrder) {
  const std::vector<InterfaceAddress> entries = {
      entry("lo0", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, "127.0.0.1", "255.0.0.0"),
      entry("en0", LAN, "192.168.1.37", "255.255.255.0"),  // Ethernet
      entry("en1", LAN, "192.168.1.40", "255.255.255.0"),  // Wi-Fi on the same network
      entry("en1", LAN, "10.1.5.20", "255.255.0.0"),
      // Wider than its block, so the same network as 192.168.0.9/16 below.
      entry("en2", LAN, "192.168.0.5", "255.0.0.0"),
      entry("en3", LAN, "192.168.0.9", "255.255.0.0"),
  };
  const std::vector<Network> expected = {net("192.168.1.37", 24), net("10.1.5.20", 16),
                                         net("192.168.0.5", 8)};
  EXPECT_EQ(select_networks(entries), expected);
}

TEST(KeepRules, NothingUsable) {
  // Having no usable interface is an ordinary result, an empty vector and not an error.
  EXPECT_TRUE(select_networks({}).empty());
  EXPECT_TRUE(select_networks({entry("lo0", IFF_UP | IFF_LOOPBACK | IFF_RUNNING, "127.0.0.1", "255.0.0.0"),
                               entry("en0", LAN, "203.0.113.7", "255.255.255.0"),
                               entry("en0", LAN, "169.254.3.3", "255.255.0.0"),
                               entry("utun0", IFF_UP | IFF_POINTOPOINT | IFF_RUNNING, "10.8.0.2",
                                     "255.255.255.0")})
                  .empty());
}

}  // namespace
