/*
 * Runs the session, the page's commands and the key presses on one thread pool, with a second pool
 * for file work. The constructor joins session, history and desktop services in one context, which
 * press() reads and the dispatcher copies; the destructor stops it all in order.
 */
#include "lib/core.hpp"

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "helix/discovery/plan.hpp"
#include "helix/session/session.hpp"
#include "history/history.hpp"
#include "outside/http.hpp"
#include "saving/places.hpp"
#include "shell/press.hpp"
#include "shell/window_rules.hpp"
#include "store/file_store.hpp"
#include "updates/pending.hpp"

namespace shell {

namespace asio = boost::asio;

// Units answer HTTP on this port unless their address says otherwise.
constexpr std::uint16_t UNIT_PORT = 80;

// At least two task threads run, even where the hardware count is reported as 0 (unknown) or 1; a
// count of 8 gives 8.
Core::Core(const std::filesystem::path& data, std::optional<helix::model::DeviceAddr> configured,
           const Desktop& desktop, listener::Emit emit)
    : pool_(std::max(2u, std::thread::hardware_concurrency())) {
  auto history = std::make_shared<history::History>(data);
  auto started = helix::session::Session::create(
      pool_.get_executor(), helix::session::Timing::defaults(), std::move(configured),
      [] { return helix::discovery::Plan::for_local_networks(UNIT_PORT); },
      std::make_unique<store::FileStore>(data),
      listener::state_listener(history, desktop.tray, std::move(emit)));
  context_ = commands::Context{pool_.get_executor(), started.session, history, desktop.services,
                               desktop.keep_in_tray, std::make_shared<outside::Http>()};
  context_.pending = std::make_shared<updates::Pending>();
  context_.places = std::make_shared<saving::SavePlaces>();
  context_.dialogs = desktop.dialogs;
  context_.blocking = files_.get_executor();
  asio::co_spawn(started.session->executor(), std::move(started.run), asio::detached);
}

void Core::press(helix::client::Key key) const { shell::press(context_.executor, context_.session, key); }

void Core::focus_changed(bool gained) const { shell::focus_changed(context_.session.get(), gained); }

Core::~Core() {
  // Transfers still running end first, so their tasks are answered before
  // the runtime goes.
  context_.outside->stop();
  // stop() drops tasks not yet begun and join() waits for those running, so no task thread is left
  // when the context is destroyed.
  pool_.stop();
  pool_.join();
  files_.stop();
  files_.join();
}

// The dispatcher keeps its own copy of the context, but the executors in it belong to this Core's
// pools, so it must not be called once the Core is gone.
commands::Dispatch Core::dispatch() const {
  return [context = context_](const std::string& name, json::Value args, commands::ReplySink reply) {
    commands::dispatch_or_reject(context, name, std::move(args), std::move(reply));
  };
}

}  // namespace shell
