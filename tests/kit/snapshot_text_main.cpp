// The text the core publishes for a unit it is connected to, for end-to-end
// tests that compare what the page got with it:
//   snapshot_text HOST PORT STATUS_JSON_FILE
// prints the "connected" snapshot of the unit at HOST:PORT whose "getStatus"
// reply is the file's, written through the value form.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "helix/client/helix_client.hpp"
#include "helix/session/snapshot.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: snapshot_text HOST PORT STATUS_JSON_FILE\n";
    return 2;
  }
  const helix::model::DeviceAddr addr{argv[1], static_cast<std::uint16_t>(std::strtoul(argv[2], nullptr, 10))};
  std::ifstream in(argv[3], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto status = helix::client::read_status(bytes.str(), addr);
  if (!in || !status) {
    std::cerr << "snapshot_text: " << argv[3] << " holds no Helix status\n";
    return 1;
  }
  helix::session::Snapshot snapshot;
  snapshot.phase = helix::session::Phase::connected;
  snapshot.device = addr;
  snapshot.status = std::move(*status);
  std::cout << json::dump(snapshot.to_json());
  return 0;
}
