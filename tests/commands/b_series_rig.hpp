#pragma once
// The rig of the B-series command tests: a session on the real client,
// connected to a fake B-series unit with a scripted library, whose polls come
// only when woken (kit::woken_only), so every poll after a call is that
// call's wake-up.
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "commands/dispatch.hpp"
#include "helix/session/timing.hpp"
#include "kit/b_series_query.hpp"
#include "kit/connected_session.hpp"
#include "kit/fake_library.hpp"
#include "kit/fake_unit.hpp"

namespace b_series_rig {

using namespace std::chrono_literals;

// Short enough that three silent attempts take about a second.
inline helix::client::ClientSettings quick_client() {
  helix::client::ClientSettings settings;
  settings.transport.connect_timeout = 300ms;
  settings.command_timeout = 300ms;
  settings.retry_waits = {20ms, 40ms};
  return settings;
}

// The whole reply as one text: the JSON value or rejection object, or the
// bridge's bare text.
inline std::string outcome(const commands::Reply& r) {
  switch (r.kind) {
    case commands::Reply::Kind::Json: return json::dump(r.value);
    case commands::Reply::Kind::Rejection: return "rejected " + json::dump(r.value);
    case commands::Reply::Kind::TextRejection: return "text " + r.text;
    case commands::Reply::Kind::Bytes: return "bytes";
  }
  return "?";
}

inline std::string invalid(const std::string& message) {
  return "rejected " + json::dump(json::Value{{"code", "invalid"}, {"message", message}});
}

struct Unit {
  explicit Unit(const std::string& cgi = "b2cgi.fcgi") {
    unit.be_b_series(cgi);
    library.install(unit);
  }
  kit::FakeUnit unit;
  kit::FakeLibrary library;
};

struct Rig : Unit {
  // The log starts after the session's identification of the unit.
  explicit Rig(helix::client::ClientSettings settings = quick_client())
      : session(unit.addr(), kit::woken_only(), std::move(settings)) {
    unit.clear_log();
  }

  commands::Reply call(const std::string& name, const json::Value& args) const {
    std::promise<commands::Reply> promise;
    auto got = promise.get_future();
    commands::dispatch_or_reject(session.context, name, args,
                                 [&promise](commands::Reply r) { promise.set_value(std::move(r)); });
    return got.get();
  }
  commands::Reply call(const std::string& name, const char* args = "{}") const {
    return session.call(name, args);
  }

  // Settles, then counts the polls that follow one call.
  template <typename Args>
  std::size_t polls_after(const std::string& name, const Args& args, commands::Reply* reply = nullptr) {
    std::this_thread::sleep_for(50ms);
    const std::size_t before = kit::polls(unit);
    commands::Reply r = call(name, args);
    std::this_thread::sleep_for(150ms);
    if (reply) *reply = std::move(r);
    return kit::polls(unit) - before;
  }

  kit::ConnectedSession session;
};

}  // namespace b_series_rig
