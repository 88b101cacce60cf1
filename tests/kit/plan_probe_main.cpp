// Prints what the machine's interfaces give: the search plan, or with
// --networks the usable local networks, as one line of JSON.
//   plan_probe [--networks] [PORT]
// It reads real interfaces, so it runs only inside the test network that
// tests/netns/testnet builds: the current network namespace must be the one
// named by TESTNET_PROG_NS, and every IPv4 address in it must be loopback or
// lie inside one of the networks listed in TESTNET_ALLOWED. Otherwise it
// exits with 3 before planning anything.
#include <iostream>
#include <string>

#include "helix/discovery/networks.hpp"
#include "helix/discovery/plan.hpp"
#include "json/json.hpp"
#include "kit/testnet_guard.hpp"

namespace {

using helix::discovery::Network;

constexpr int REFUSED = 3;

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

  if (const std::string why = kit::testnet_refusal(); !why.empty()) {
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
