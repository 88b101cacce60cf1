// A test double of the program: the real shell with a scripted core behind
// it, so a test can check every reply kind crossing the page bridge and
// events reaching the page in order. Built with the tests only.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/reply.hpp"
#include "lib/events.hpp"
#include "lib/run.hpp"

namespace {

commands::Dispatch fake_dispatch() {
  using commands::Reply;
  return [](const std::string& name, json::Value args, commands::ReplySink reply) {
    if (name == "helix_hello") {
      json::Value v = json::Value::object();
      v["echo"] = std::move(args);
      v["fixed"] = json::Value::object();
      v["fixed"]["zeta"] = 1;
      v["fixed"]["alpha"] = 2;
      return reply(Reply::json(std::move(v)));
    }
    if (name == "helix_art") {
      if (!args.contains("size")) return reply(Reply::raw({0, 1, 2, 127, 128, 254, 255}));
      // A picture-sized reply: byte i is i * 7 mod 256.
      std::vector<std::uint8_t> bytes(args["size"].get<std::size_t>());
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
      return reply(Reply::raw(std::move(bytes)));
    }
    if (name == "helix_radio_top" || name == "helix_radio_open") {
      // A listing-shaped value from the file the test names, so the test can
      // compare what the page got with the very text it came from: as the
      // reply, or as an event before a null reply.
      const char* file = std::getenv("FAKE_LISTING");
      std::ifstream in(file ? file : "", std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      auto listing = json::parse(text.str());
      if (!listing) return reply(Reply::reject_text("FAKE_LISTING names no JSON file"));
      if (name == "helix_radio_top") return reply(Reply::json(std::move(*listing)));
      shell::emit_event("helix:state", json::dump(*listing));
      return reply(Reply::json(nullptr));
    }
    if (name == "helix_clear_history") {
      // An event the page cannot read: its listener's script fails, which
      // the shell must log.
      shell::emit_event("helix:state", "{\"unfinished\":");
      return reply(Reply::json(nullptr));
    }
    if (name == "viroziv_seek")
      return reply(Reply::reject(json::Value{{"code", "invalid"}, {"message", "The fraction is out of range."}}));
    if (name == "app_check_update") return reply(Reply::reject_text("The update feed could not be read."));
    if (name == "helix_rescan") {
      // From another thread and later, as the core's tasks answer: five
      // events, then the reply.
      std::thread([reply = std::move(reply)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 1; i <= 5; ++i) shell::emit_event("helix:state", json::dump(json::Value{{"n", i}, {"__proto__", "own"}}));
        reply(Reply::json(nullptr));
      }).detach();
      return;
    }
    reply(Reply::reject_text("Command " + name + " not found"));
  };
}

}  // namespace

int main(int argc, char** argv) {
  return shell::run(argc, argv, [](const shell::AppDirs&, const shell::Desktop&) {
    return shell::CoreHandle{fake_dispatch(), {}, {}};
  });
}
