#pragma once
// The one entry point from the page into the core: matches a command name,
// takes the shared state and arguments it declares, runs it where it belongs
// (on the caller's thread or as a task of its own) and sends exactly one reply.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "commands/reply.hpp"
#include "json/json.hpp"

namespace helix::session {
class Session;
}
namespace history {
class History;
}
namespace app {
class Services;
class Dialogs;
}
namespace saving {
class SavePlaces;
}
namespace outside {
class Http;
}
namespace updates {
class Pending;
struct Settings;
}
namespace web_images {
struct Settings;
}
namespace musicbrainz {
struct Settings;
}

namespace commands {

inline constexpr std::string_view LOG_TARGET = "dorvane_lib::commands";

// The shared state registered at start-up; a command takes what it declares.
struct Context {
  // Where task commands run: the shared multi-threaded task runtime.
  boost::asio::any_io_executor executor;
  std::shared_ptr<helix::session::Session> session;
  std::shared_ptr<history::History> history;
  // The desktop's services for the application commands.
  std::shared_ptr<app::Services> app = nullptr;
  // Keep the program in the tray when its window closes (set at start).
  std::shared_ptr<std::atomic<bool>> close = nullptr;
  // The client of outside web services; its thread starts with the first use.
  std::shared_ptr<outside::Http> outside = nullptr;
  // The picture client's settings; none: the program's own.
  std::shared_ptr<const web_images::Settings> pictures = nullptr;
  // Where the disc lookup asks; the public services when none.
  std::shared_ptr<const musicbrainz::Settings> musicbrainz = nullptr;
  // The update the last check found, kept for the install.
  std::shared_ptr<updates::Pending> pending = nullptr;
  // The updater's settings; none: the build's own.
  std::shared_ptr<const updates::Settings> updates = nullptr;
  // The places picked for downloads, the dialogs that pick them, and where
  // file work runs so that a slow disk never holds a task thread.
  std::shared_ptr<saving::SavePlaces> places = nullptr;
  std::shared_ptr<app::Dialogs> dialogs = nullptr;
  boost::asio::any_io_executor blocking = {};
};

// False when the name is none of the commands (the call is then the
// shell's to reject); true when the call was taken over and its reply will
// come. Never waits for a unit.
bool dispatch_command(const Context& context, const std::string& name, json::Value args,
                      ReplySink reply);

// dispatch_command, rejecting an unknown name with "Command {} not found".
void dispatch_or_reject(const Context& context, const std::string& name, json::Value args,
                        ReplySink reply);

// The names the dispatcher knows today, in table order.
std::vector<std::string_view> command_names();

}  // namespace commands
