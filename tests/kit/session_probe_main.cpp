// The program's session inside the test network:
//   session_probe DATA_FOLDER SECONDS
// Runs the real session (the planner of the local private networks for port
// 80, the address store in DATA_FOLDER) for SECONDS and prints one line per
// published snapshot: the phase, the unit's host (or -) and whether a status
// is on show. Like plan_probe it refuses to run outside the test network's
// program namespace, before any interface is read.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include "helix/discovery/plan.hpp"
#include "helix/session/session.hpp"
#include "kit/testnet_guard.hpp"
#include "store/file_store.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: session_probe DATA_FOLDER SECONDS\n";
    return 2;
  }
  if (const std::string why = kit::testnet_refusal(); !why.empty()) {
    std::cerr << "session_probe: refusing to run: " << why << "\n";
    return 3;
  }
  std::mutex out;
  boost::asio::thread_pool pool(2);
  auto started = helix::session::Session::create(
      pool.get_executor(), helix::session::Timing::defaults(), std::nullopt,
      [] { return helix::discovery::Plan::for_local_networks(80); },
      std::make_unique<store::FileStore>(argv[1]), [&out](const helix::session::Snapshot& s) {
        std::lock_guard lock(out);
        std::cout << helix::session::to_string(s.phase) << " " << (s.device ? s.device->fmt() : "-")
                  << " " << (s.status ? "status" : "-") << std::endl;
      });
  boost::asio::co_spawn(started.session->executor(), std::move(started.run), boost::asio::detached);
  std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
  std::_Exit(0);  // the session runs for the program's life; nothing runs at exit
}
