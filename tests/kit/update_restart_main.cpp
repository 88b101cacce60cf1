// The update path of the program end to end, in one process: a signed feed on
// loopback offers a package; the update commands check, download it over the
// running program's own file, and restart into it by executing that file.
//   update_restart DATA_FOLDER PACKAGE_FILE
// Run it from a copy of itself: that copy is what gets replaced. Exits 1
// when anything before the restart fails; after it, the package runs.
#include <cstdio>
#include <future>
#include <iostream>

#include <boost/asio/thread_pool.hpp>

#include "commands/dispatch.hpp"
#include "commands/services.hpp"
#include "kit/temp_dir.hpp"
#include "kit/update_feed.hpp"
#include "outside/http.hpp"
#include "updates/pending.hpp"
#include "updates/restart.hpp"
#include "updates/updater.hpp"

namespace {

class Services final : public app::Services {
 public:
  // The program's file is read once at start: once it is replaced,
  // /proc/self/exe names the old, deleted file.
  explicit Services(std::filesystem::path data)
      : data_(std::move(data)), executable_(std::filesystem::read_symlink("/proc/self/exe")) {}
  std::filesystem::path data_folder() const override { return data_; }
  std::optional<std::filesystem::path> log_file() const override { return std::nullopt; }
  std::filesystem::path executable() const override { return executable_; }
  std::string version() const override { return "1.0.0-beta.5"; }
  std::expected<void, std::string> bind(const commands::MediaKey&) override { return {}; }
  std::expected<void, std::string> unbind(const commands::MediaKey&) override { return {}; }
  void restart() override {
    const auto exe = executable();
    std::cerr << "restart failed: " << updates::restart_program(exe, {exe.string(), "restarted"}) << "\n";
    std::_Exit(1);
  }

 private:
  std::filesystem::path data_;
  std::filesystem::path executable_;
};

commands::Reply call(const commands::Context& context, const std::string& name) {
  std::promise<commands::Reply> promise;
  auto got = promise.get_future();
  commands::dispatch_command(context, name, json::Value::object(),
                             [&promise](commands::Reply r) { promise.set_value(std::move(r)); });
  return got.get();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: update_restart DATA_FOLDER PACKAGE_FILE\n";
    return 2;
  }
  kit::UpdateFeed feed;
  feed.publish("1.0.1", "dorvane-1.0.1", kit::read_file(argv[2]));
  updates::Settings settings;
  settings.feed = feed.feed_url();
  settings.pubkey = feed.signer().public_key_setting();
  boost::asio::thread_pool pool{2};
  commands::Context context{pool.get_executor(), nullptr, nullptr};
  context.outside = std::make_shared<outside::Http>();
  context.app = std::make_shared<Services>(argv[1]);
  context.pending = std::make_shared<updates::Pending>();
  context.updates = std::make_shared<const updates::Settings>(settings);

  auto checked = call(context, "app_check_update");
  std::cout << "check: " << json::dump(checked.value) << checked.text << std::endl;
  auto installed = call(context, "app_install_update");
  std::cerr << "install did not restart: " << installed.text << "\n";
  return 1;
}
