/*
 * Turns search results into JSON and log text, and puts candidates in order. JSON comes in two
 * forms, a value tree and text appended directly to a string, and the two have to agree.
 */
#include "helix/discovery/candidate.hpp"

#include <algorithm>
#include <string>

namespace helix::discovery {

json::Value Candidate::to_json() const {
  json::Value v = json::Value::object();
  v["device"] = device.to_json();
  v["status"] = status.to_json();
  return v;
}

void Candidate::write_json(std::string& out) const {
  // Keys, their order and the lack of spaces must match the dumped tree, so a field added to
  // to_json has to be added here too.
  out += R"({"device":)";
  device.write_json(out);
  out += R"(,"status":)";
  status.write_json(out);
  out += '}';
}

std::string_view json_word(Hint hint) {
  // Any value but LocalNetworkDenied gives "offline", so a new Hint needs its own case here and in
  // debug.
  return hint == Hint::LocalNetworkDenied ? "localNetworkDenied" : "offline";
}

json::Value to_json(Hint hint) { return std::string(json_word(hint)); }

json::Value to_json(const std::optional<Hint>& hint) {
  // No hint becomes JSON null, not a missing value or an empty string.
  if (!hint) return nullptr;
  return to_json(*hint);
}

json::Value to_json(const std::vector<Candidate>& candidates) {
  json::Value list = json::Value::array();
  for (const auto& c : candidates) list.push_back(c.to_json());
  return list;
}

void write_json(std::string& out, const std::vector<Candidate>& candidates) {
  out += '[';
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i) out += ',';
    candidates[i].write_json(out);
  }
  out += ']';
}

std::string_view debug(Hint hint) {
  return hint == Hint::LocalNetworkDenied ? "LocalNetworkDenied" : "Offline";
}

std::string debug(const std::optional<Hint>& hint) {
  if (!hint) return "None";
  return "Some(" + std::string(debug(*hint)) + ")";
}

bool host_before(const Candidate& a, const Candidate& b) {
  // std::string compares its chars as unsigned bytes, shorter prefix first.
  return a.device.host < b.device.host;
}

// Probes finish in no fixed order; sorting makes the list independent of which host replied first.
void sort_by_host(std::vector<Candidate>& candidates) {
  std::ranges::stable_sort(candidates, host_before);
}

}  // namespace helix::discovery
