// The program's session without its window, for benchmark scripts that
// watch it from outside:
//   session_host DATA_FOLDER HOST:PORT
// Runs the session as the program's core does (as many task threads, the
// address given as HELIX_ADDRESS would be) with an empty search plan, so it
// sends nothing but to that address, and prints each change of phase on a
// line of its own. Runs until it is killed.
#include <algorithm>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include "helix/discovery/plan.hpp"
#include "helix/session/session.hpp"
#include "store/file_store.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: session_host DATA_FOLDER HOST:PORT\n";
    return 2;
  }
  const auto addr = helix::model::DeviceAddr::parse(argv[2]);
  if (!addr) {
    std::cerr << "session_host: not a unit address: " << argv[2] << "\n";
    return 2;
  }
  std::mutex out;
  std::optional<helix::session::Phase> shown;
  boost::asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
  auto started = helix::session::Session::create(
      pool.get_executor(), helix::session::Timing::defaults(), *addr,
      [] { return helix::discovery::Plan{}; }, std::make_unique<store::FileStore>(argv[1]),
      [&](const helix::session::Snapshot& s) {
        std::lock_guard lock(out);
        if (shown == s.phase) return;
        shown = s.phase;
        std::cout << helix::session::to_string(s.phase) << std::endl;
      });
  boost::asio::co_spawn(started.session->executor(), std::move(started.run), boost::asio::detached);
  pool.join();
}
