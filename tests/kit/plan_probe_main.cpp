// Prints what the machine's interfaces give: the search plan, or with
// --networks the usable local networks, as one line of JSON.
//   plan_probe [--networks] [PORT]
// It reads real interfaces, so it runs only inside the test network that
// tests/netns/testnet builds: the current network namespace must be the one
// named by TESTNET_PROG_NS, and every IPv4 address in it must be loopback or
// lie inside one of the networks listed in TESTNET_ALLOWED. Otherwise it
// exits with 3 before planning anything.
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "helix/discovery/networks.hpp"
#include "helix/discovery/plan.hpp"
#include "json/json.hpp"

namespace {

using helix::discovery::address_v4;
using helix::discovery::Network;

constexpr int REFUSED = 3;

struct Cidr {
  std::uint32_t base;
  std::uint32_t mask;
  bool holds(address_v4 a) const { return (a.to_uint() & mask) == base; }
};

std::optional<Cidr> parse_cidr(const std::string& text) {
  const auto slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  boost::system::error_code ec;
  const address_v4 a = boost::asio::ip::make_address_v4(text.substr(0, slash), ec);
  if (ec) return std::nullopt;
  const std::string bits = text.substr(slash + 1);
  if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int prefix = std::stoi(bits);
  if (prefix > 32) return std::nullopt;
  const std::uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
  return Cidr{a.to_uint() & mask, mask};
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Empty when this process may read and plan the interfaces; else why not.
std::string refusal() {
  const char* ns = std::getenv("TESTNET_PROG_NS");
  if (ns == nullptr || *ns == '\0') return "not inside the test network (TESTNET_PROG_NS is not set)";
  if (!same_file("/proc/self/ns/net", std::string("/run/netns/") + ns)) {
    return std::string("the current network namespace is not ") + ns;
  }
  std::vector<Cidr> allowed;
  std::istringstream words(std::getenv("TESTNET_ALLOWED") ? std::getenv("TESTNET_ALLOWED") : "");
  for (std::string w; words >> w;) {
    auto c = parse_cidr(w);
    if (!c) return "TESTNET_ALLOWED holds a bad network: " + w;
    allowed.push_back(*c);
  }
  for (const auto& e : helix::discovery::interface_addresses()) {
    if (!e.address || (e.address->to_uint() >> 24) == 127) continue;
    bool ok = false;
    for (const Cidr& c : allowed) ok = ok || c.holds(*e.address);
    if (!ok) return "the namespace holds " + e.address->to_string() + " on " + e.name + ", not a test network";
  }
  return {};
}

std::string endpoint_text(const auto& e) {
  return e.address().to_string() + ":" + std::to_string(e.port());
}

}  // namespace

int main(int argc, char** argv) {
  bool networks_only = false;
  std::uint16_t port = 80;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--networks") {
      networks_only = true;
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos &&
               arg.size() <= 5 && std::stoul(arg) <= 65535) {
      port = static_cast<std::uint16_t>(std::stoul(arg));
    } else {
      std::cerr << "usage: plan_probe [--networks] [PORT]\n";
      return 2;
    }
  }

  if (const std::string why = refusal(); !why.empty()) {
    std::cerr << "plan_probe: refusing to plan: " << why << "\n";
    return REFUSED;
  }

  json::Value out;
  if (networks_only) {
    out = json::Value::array();
    for (const Network& n : helix::discovery::local_networks()) {
      json::Value v;
      v["addr"] = n.addr.to_string();
      v["prefix"] = n.prefix;
      v["cidr"] = n.cidr();
      out.push_back(std::move(v));
    }
  } else {
    const auto plan = helix::discovery::Plan::for_local_networks(port);
    auto list = [](const auto& endpoints) {
      json::Value a = json::Value::array();
      for (const auto& e : endpoints) a.push_back(endpoint_text(e));
      return a;
    };
    out["broadcasts"] = list(plan.broadcasts);
    out["near"] = list(plan.near);
    out["far"] = list(plan.far);
    out["networks"] = plan.networks;
    out["port"] = plan.port;
  }
  std::cout << json::dump(out) << "\n";
  return 0;
}
