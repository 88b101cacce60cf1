#pragma once
// The native core as the program starts it: the task runtime, the listening
// history, the session with its run loop, and the dispatcher of the page's
// commands over them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "commands/dispatch.hpp"
#include "commands/reply.hpp"
#include "helix/model/device_addr.hpp"
#include "helix/client/key.hpp"
#include "lib/run.hpp"
#include "listener/state_listener.hpp"
#include "shell/configured_address.hpp"

namespace shell {

class Core {
 public:
  // `data` holds "device.json" and "listening-log.jsonl"; the desktop's tray
  // gets the playing track; `emit` carries "helix:state" to the page.
  Core(const std::filesystem::path& data, std::optional<helix::model::DeviceAddr> configured,
       const Desktop& desktop, listener::Emit emit);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  commands::Dispatch dispatch() const;
  // A key from the tray or the media keys, sent as a task of its own.
  void press(helix::client::Key key) const;
  void focus_changed(bool gained) const;

 private:
  boost::asio::thread_pool pool_;
  // File work of downloads, apart from the task threads; one thread is
  // enough, as one transfer runs at a time.
  boost::asio::thread_pool files_{1};
  commands::Context context_;
};

}  // namespace shell
