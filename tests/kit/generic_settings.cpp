/*
 * Plays a settings store over two routes: a valid POST to one replaces the object the other
 * returns. Both handlers and this object share one State, so the routes may outlive the object,
 * and its mutex covers reads from another thread.
 */
#include "kit/generic_settings.hpp"

#include <mutex>

namespace kit {

struct GenericSettings::State {
  mutable std::mutex mutex;
  json::Value object;
  std::vector<std::string> posted;
};

GenericSettings::GenericSettings(FakeUnit& unit, json::Value object,
                                 std::chrono::milliseconds read_delay)
    : state_(std::make_shared<State>()) {
  state_->object = std::move(object);
  unit.route("/getGenericSettings", [state = state_, read_delay](const Request&) {
    std::lock_guard lock(state->mutex);
    Reply reply = Reply::json(state->object);
    // Only noted in the reply, so the lock is not held while the delay runs.
    reply.delay = read_delay;
    return reply;
  });
  unit.route("/setGenericSettings", [state = state_](const Request& request) {
    if (request.method != "POST") return Reply::status_only(405);
    auto parsed = json::parse(request.body);
    std::lock_guard lock(state->mutex);
    // Recorded before validation: a body answered with 400 still appears in posted(), while the
    // object stays as it was.
    state->posted.push_back(request.body);
    if (!parsed || !parsed->is_object()) return Reply::status_only(400);
    state->object = std::move(*parsed);
    return Reply::text("OK");
  });
}

json::Value GenericSettings::object() const {
  std::lock_guard lock(state_->mutex);
  return state_->object;
}

std::vector<std::string> GenericSettings::posted() const {
  std::lock_guard lock(state_->mutex);
  return state_->posted;
}

}  // namespace kit
