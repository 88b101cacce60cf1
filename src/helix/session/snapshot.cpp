#include "helix/session/snapshot.hpp"

namespace helix::session {

std::string_view to_string(Phase phase) {
  switch (phase) {
    case Phase::searching: return "searching";
    case Phase::reconnecting: return "reconnecting";
    case Phase::choosing: return "choosing";
    case Phase::notFound: return "notFound";
    case Phase::connected: return "connected";
  }
  return "searching";
}

json::Value Scan::to_json() const {
  json::Value v = json::Value::object();
  v["scanned"] = scanned;
  v["total"] = total;
  v["networks"] = networks;
  return v;
}

json::Value Snapshot::to_json() const {
  json::Value v = json::Value::object();
  v["phase"] = std::string(to_string(phase));
  v["device"] = device ? device->to_json() : json::Value(nullptr);
  v["status"] = status ? status->to_json() : json::Value(nullptr);
  v["candidates"] = discovery::to_json(candidates);
  v["scan"] = scan ? scan->to_json() : json::Value(nullptr);
  v["hint"] = discovery::to_json(hint);
  v["retryAt"] = retryAt ? json::Value(*retryAt) : json::Value(nullptr);
  return v;
}

}  // namespace helix::session
