/*
 * Compares the process's network namespace with the named one, then holds every IPv4 interface
 * address against a list of allowed networks. testnet_refusal returns the reason of the first
 * check that fails, and the interfaces are read only after the namespace and the list have passed.
 */
#include "kit/testnet_guard.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "helix/discovery/networks.hpp"

namespace kit {

namespace {

using helix::discovery::address_v4;

struct Cidr {
  // Host bits must be clear, or holds can never match; parse_cidr masks them off.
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
  // One or two digits only, so stoi below cannot throw.
  if (bits.empty() || bits.size() > 2 || bits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int prefix = std::stoi(bits);
  if (prefix > 32) return std::nullopt;
  const std::uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
  return Cidr{a.to_uint() & mask, mask};
}

}  // namespace

bool in_netns(std::string_view name) {
  // Device and inode together identify a namespace; a name that does not exist fails the stat and
  // counts as no match.
  const std::string named = "/run/netns/" + std::string(name);
  struct stat self{}, other{};
  return stat("/proc/self/ns/net", &self) == 0 && stat(named.c_str(), &other) == 0 &&
         self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

std::string testnet_refusal() {
  const char* ns = std::getenv("TESTNET_PROG_NS");
  if (ns == nullptr || *ns == '\0') return "not inside the test network (TESTNET_PROG_NS is not set)";
  if (!in_netns(ns)) {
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

}  // namespace kit
