// ctest-label: discovery
// Plans built from networks written out here; the machine's own interfaces
// are never read (that is the namespace test's business).
#include "helix/discovery/plan.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using helix::discovery::address_v4;
using helix::discovery::is_private_ipv4;
using helix::discovery::Network;
using helix::discovery::Plan;

address_v4 ip(const char* text) { return asio::ip::make_address_v4(text); }
Network net(const char* text, std::uint8_t prefix) { return {ip(text), prefix}; }

// Hello goes to port 1956, whatever port the plan sweeps.
udp::endpoint hello_to(const char* text) { return {ip(text), 1956}; }

// Every address from `first` to `last`, inclusive, on port 80.
std::vector<tcp::endpoint> span(const char* first, const char* last) {
  std::vector<tcp::endpoint> out;
  for (std::uint32_t a = ip(first).to_uint(); a <= ip(last).to_uint(); ++a) out.emplace_back(address_v4(a), 80);
  return out;
}

// Keeps the order of the parts and drops no duplicates, so an expected list has to name each
// address once, at the place where the plan meets it first.
std::vector<tcp::endpoint> join(std::initializer_list<std::vector<tcp::endpoint>> parts) {
  std::vector<tcp::endpoint> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Plan, NoNetworksPlansNothingAtAll) {
  const Plan plan = Plan::for_networks({}, 80);
  Plan empty;
  // The port is carried over even when there is nothing to sweep, so the expected plan needs it
  // set.
  empty.port = 80;
  EXPECT_EQ(plan, empty);
  EXPECT_TRUE(plan.broadcasts.empty()) << "not even the limited broadcast";
}

// Networks are taken in order. The limited broadcast comes first, then one directed broadcast for
// each distinct network. The near addresses of all networks are settled before the far ones, which
// is why a far block of the /16 can lose addresses to the /24 listed after it. Far addresses
// already in either list are dropped, and the far list ends at 2048. Order matters in every list,
// as vectors compare element by element.
TEST(Plan, Table) {
  // Each network offers at most 1024 far addresses, counted before duplicates go. At block 1,
  // block 0 gives 255 and blocks 2 to 4 give 768, so one address of block 5 fills the last place.
  // With two addresses on one /16, the second loses the 256 of block 7 and gets none in their
  // place: 1024 + 768 = 1792.
  const struct Case {
    const char* what;
    std::vector<Network> networks;
    // The /24 inside the /16 takes 254 addresses out of the far list, 1024 - 254 = 770. Three /16
    // networks would offer 3 * 1024 = 3072, so the cap of 2048 leaves the third with its broadcast
    // and near block only.
    Plan plan;
  } cases[] = {
      {"home /24",
       {net("192.168.1.37", 24)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("192.168.1.255")},
        .near = span("192.168.1.1", "192.168.1.254"),
        .far = {},
        .networks = {"192.168.1.0/24"},
        .port = 80}},
      {"/16 in the middle",
       {net("10.1.5.20", 16)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("10.1.255.255")},
        .near = span("10.1.5.0", "10.1.5.255"),
        .far = join({span("10.1.4.0", "10.1.4.255"), span("10.1.6.0", "10.1.6.255"),
                     span("10.1.3.0", "10.1.3.255"), span("10.1.7.0", "10.1.7.255")}),
        .networks = {"10.1.0.0/16"},
        .port = 80}},
      {"/16 at block 0",
       {net("10.1.0.20", 16)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("10.1.255.255")},
        .near = span("10.1.0.1", "10.1.0.255"),
        .far = span("10.1.1.0", "10.1.4.255"),
        .networks = {"10.1.0.0/16"},
        .port = 80}},
      {"/16 at block 1",
       {net("10.1.1.20", 16)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("10.1.255.255")},
        .near = span("10.1.1.0", "10.1.1.255"),
        // Block 0 loses the network address; then the blocks above only.
        .far = join({span("10.1.0.1", "10.1.0.255"), span("10.1.2.0", "10.1.4.255"),
                     span("10.1.5.0", "10.1.5.0")}),
        .networks = {"10.1.0.0/16"},
        .port = 80}},
      {"/30",
       {net("192.168.7.9", 30)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("192.168.7.11")},
        .near = span("192.168.7.9", "192.168.7.10"),
        .far = {},
        .networks = {"192.168.7.8/30"},
        .port = 80}},
      {"Wi-Fi and Ethernet on one /24",
       {net("192.168.1.37", 24), net("192.168.1.40", 24)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("192.168.1.255")},
        .near = span("192.168.1.1", "192.168.1.254"),
        .far = {},
        .networks = {"192.168.1.0/24"},
        .port = 80}},
      {"a /24 inside a /16",
       {net("10.1.5.20", 16), net("10.1.6.7", 24)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("10.1.255.255"), hello_to("10.1.6.255")},
        .near = join({span("10.1.5.0", "10.1.5.255"), span("10.1.6.1", "10.1.6.254")}),
        // The /16's far block 6 is near already, but for the /24's network
        // and broadcast addresses.
        .far = join({span("10.1.4.0", "10.1.4.255"), span("10.1.6.0", "10.1.6.0"),
                     span("10.1.6.255", "10.1.6.255"), span("10.1.3.0", "10.1.3.255"),
                     span("10.1.7.0", "10.1.7.255")}),
        .networks = {"10.1.0.0/16", "10.1.6.0/24"},
        .port = 80}},
      {"two addresses on one /16",
       {net("10.1.5.20", 16), net("10.1.9.1", 16)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("10.1.255.255")},
        .near = join({span("10.1.5.0", "10.1.5.255"), span("10.1.9.0", "10.1.9.255")}),
        // The second one's blocks 8, 10, 7, 11: block 7 is far already.
        .far = join({span("10.1.4.0", "10.1.4.255"), span("10.1.6.0", "10.1.6.255"),
                     span("10.1.3.0", "10.1.3.255"), span("10.1.7.0", "10.1.7.255"),
                     span("10.1.8.0", "10.1.8.255"), span("10.1.10.0", "10.1.10.255"),
                     span("10.1.11.0", "10.1.11.255")}),
        .networks = {"10.1.0.0/16"},
        .port = 80}},
      {"far is capped at 2048",
       {net("10.1.5.20", 16), net("10.2.5.20", 16), net("10.3.5.20", 16)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("10.1.255.255"), hello_to("10.2.255.255"),
                       hello_to("10.3.255.255")},
        .near = join({span("10.1.5.0", "10.1.5.255"), span("10.2.5.0", "10.2.5.255"),
                      span("10.3.5.0", "10.3.5.255")}),
        .far = join({span("10.1.4.0", "10.1.4.255"), span("10.1.6.0", "10.1.6.255"),
                     span("10.1.3.0", "10.1.3.255"), span("10.1.7.0", "10.1.7.255"),
                     span("10.2.4.0", "10.2.4.255"), span("10.2.6.0", "10.2.6.255"),
                     span("10.2.3.0", "10.2.3.255"), span("10.2.7.0", "10.2.7.255")}),
        .networks = {"10.1.0.0/16", "10.2.0.0/16", "10.3.0.0/16"},
        .port = 80}},
      {"wider than its private block",
       {net("192.168.0.5", 8)},
       {.broadcasts = {hello_to("255.255.255.255"), hello_to("192.168.255.255")},
        .near = span("192.168.0.1", "192.168.0.255"),
        .far = span("192.168.1.0", "192.168.4.255"),
        .networks = {"192.168.0.0/16"},
        .port = 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Plan got = Plan::for_networks(c.networks, 80);
    EXPECT_EQ(got.broadcasts, c.plan.broadcasts);
    EXPECT_EQ(got.networks, c.plan.networks);
    EXPECT_EQ(got.port, c.plan.port);
    // A wrong count ends the test here and shows as two numbers, ahead of comparing lists of up to
    // 2048 endpoints.
    ASSERT_EQ(got.near.size(), c.plan.near.size());
    EXPECT_EQ(got.near, c.plan.near);
    ASSERT_EQ(got.far.size(), c.plan.far.size());
    EXPECT_EQ(got.far, c.plan.far);
  }
}

TEST(Plan, PortGoesToSweptAddressesOnly) {
  // A sweep port other than the 80 of the table shows that it is passed through and not fixed.
  const Plan plan = Plan::for_networks({net("10.1.5.20", 16)}, 8080);
  EXPECT_EQ(plan.port, 8080);
  for (const auto& b : plan.broadcasts) EXPECT_EQ(b.port(), 1956);
  for (const auto& e : plan.near) ASSERT_EQ(e.port(), 8080);
  for (const auto& e : plan.far) ASSERT_EQ(e.port(), 8080);
}

TEST(Plan, WideNetworksNameNoPublicAddress) {
  const Plan plan = Plan::for_networks(
      {net("192.168.0.5", 8), net("172.16.0.9", 10), net("172.31.255.9", 8), net("10.0.0.3", 8)}, 80);
  EXPECT_EQ(plan.networks,
            (std::vector<std::string>{"192.168.0.0/16", "172.16.0.0/12", "10.0.0.0/8"}));
  ASSERT_EQ(plan.broadcasts.size(), 4u);
  for (std::size_t i = 1; i < plan.broadcasts.size(); ++i) {
    EXPECT_TRUE(is_private_ipv4(plan.broadcasts[i].address().to_v4())) << plan.broadcasts[i];
  }
  EXPECT_EQ(plan.far.size(), 2048u);
  for (const auto& e : plan.near) ASSERT_TRUE(is_private_ipv4(e.address().to_v4())) << e;
  for (const auto& e : plan.far) ASSERT_TRUE(is_private_ipv4(e.address().to_v4())) << e;
}

}  // namespace
