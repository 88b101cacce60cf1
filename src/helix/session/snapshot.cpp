/*
 * Renders the published state as JSON in two ways: to_json() builds a value tree, while
 * write_json() appends text straight to a string. The two forms are written out separately, so a
 * member added to one must be added to the other under the same key. Phase names come from
 * to_string() in both.
 */
#include "helix/session/snapshot.hpp"

#include "helix/model/record.hpp"

namespace helix::session {

std::string_view to_string(Phase phase) {
  switch (phase) {
    case Phase::searching: return "searching";
    case Phase::reconnecting: return "reconnecting";
    case Phase::choosing: return "choosing";
    case Phase::notFound: return "notFound";
    case Phase::connected: return "connected";
  }
  // Reached only by a value outside the enumerators; without it the function would end with no
  // result.
  return "searching";
}

json::Value Scan::to_json() const {
  json::Value v = json::Value::object();
  v["scanned"] = scanned;
  v["total"] = total;
  v["networks"] = networks;
  return v;
}

void Scan::write_json(std::string& out) const {
  using namespace model::record;
  ObjectText o(out);
  write_unsigned(o.member("scanned"), scanned);
  write_unsigned(o.member("total"), total);
  // The array is assembled by hand. The comma goes before every element but the first, so two
  // networks give ["a","b"] and an empty list gives [].
  o.member("networks") += '[';
  for (std::size_t i = 0; i < networks.size(); ++i) {
    if (i) out += ',';
    write_string(out, networks[i]);
  }
  out += ']';
  o.close();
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

void Snapshot::write_json(std::string& out) const {
  using namespace model::record;
  ObjectText o(out);
  write_string(o.member("phase"), to_string(phase));
  // Absent optionals are written as a literal null, because the value's own writer can only run on
  // a value that exists.
  if (device) device->write_json(o.member("device"));
  else o.member("device") += "null";
  if (status) status->write_json(o.member("status"));
  else o.member("status") += "null";
  discovery::write_json(o.member("candidates"), candidates);
  if (scan) scan->write_json(o.member("scan"));
  else o.member("scan") += "null";
  if (hint) write_string(o.member("hint"), discovery::json_word(*hint));
  else o.member("hint") += "null";
  if (retryAt) write_unsigned(o.member("retryAt"), *retryAt);
  else o.member("retryAt") += "null";
  o.close();
}

std::string Snapshot::json_text() const {
  std::string out;
  write_json(out);
  return out;
}

}  // namespace helix::session
