// Runs the program's network search over the machine's real interfaces and
// prints what it found, one line of JSON per search:
//   discovery_probe [--repeat N] [--log] [PORT]
//   {"units":[{"host":…,"port":…,"family":…}],"hint":…,"sweeps":[TOTAL,…],"elapsedMs":…}
// "sweeps" holds the total of every sweep that ran, in order; "elapsedMs" is
// the time from the start of the search to its result. --log copies the
// discovery log lines to the error stream.
//
// It broadcasts and sweeps whatever networks it finds, so it runs only inside
// the test network that tests/netns/testnet builds: the current network
// namespace must be the one named by TESTNET_PROG_NS, and every IPv4 address
// in it must be loopback or lie inside one of the networks listed in
// TESTNET_ALLOWED. Otherwise it exits with 3 before reading any plan.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <spdlog/sinks/stdout_sinks.h>

#include "helix/client/helix_client.hpp"
#include "helix/discovery/find_units.hpp"
#include "helix/discovery/plan.hpp"
#include "helix/model/status.hpp"
#include "json/json.hpp"
#include "kit/testnet_guard.hpp"
#include "logging/log.hpp"

namespace {

namespace asio = boost::asio;

constexpr int REFUSED = 3;

json::Value search_once(asio::io_context& io, helix::client::HelixClient& client, std::uint16_t port) {
  auto sweeps = std::make_shared<std::vector<std::uint64_t>>();
  auto mutex = std::make_shared<std::mutex>();
  helix::discovery::Progress progress = [sweeps, mutex](std::uint64_t done, std::uint64_t total) {
    std::lock_guard lock(*mutex);
    if (done == 0) sweeps->push_back(total);
  };
  const auto start = std::chrono::steady_clock::now();
  auto future = asio::co_spawn(
      io, helix::discovery::find_units(helix::discovery::Plan::for_local_networks(port), client, progress),
      asio::use_future);
  io.restart();
  io.run();
  const helix::discovery::SearchResult found = future.get();
  const auto elapsed = std::chrono::steady_clock::now() - start;

  json::Value out;
  out["units"] = json::Value::array();
  for (const auto& c : found.units) {
    json::Value u;
    u["host"] = c.device.host;
    u["port"] = c.device.port;
    u["family"] = helix::model::to_string(c.status.family);
    out["units"].push_back(std::move(u));
  }
  out["hint"] = helix::discovery::to_json(found.hint);
  out["sweeps"] = *sweeps;
  out["elapsedMs"] = std::chrono::duration<double, std::milli>(elapsed).count();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t port = 80;
  int repeat = 1;
  bool log = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--log") {
      log = true;
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
      if (repeat < 1 || repeat > 100) {
        std::cerr << "discovery_probe: --repeat takes 1 to 100\n";
        return 2;
      }
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos &&
               arg.size() <= 5 && std::stoul(arg) <= 65535) {
      port = static_cast<std::uint16_t>(std::stoul(arg));
    } else {
      std::cerr << "usage: discovery_probe [--repeat N] [--log] [PORT]\n";
      return 2;
    }
  }

  if (const std::string why = kit::testnet_refusal(); !why.empty()) {
    std::cerr << "discovery_probe: refusing to search: " << why << "\n";
    return REFUSED;
  }
  if (log) logging::add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());

  asio::io_context io;
  helix::client::HelixClient client(io.get_executor());
  for (int i = 0; i < repeat; ++i) std::cout << json::dump(search_once(io, client, port)) << std::endl;
  return 0;
}
