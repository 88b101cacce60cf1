#pragma once
// The session's published state: what the page, the tray and the history see.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helix/discovery/candidate.hpp"
#include "helix/model/device_addr.hpp"
#include "helix/model/status.hpp"
#include "json/json.hpp"

namespace helix::session {

enum class Phase : std::uint8_t { searching, reconnecting, choosing, notFound, connected };

std::string_view to_string(Phase phase);

// Progress of the sweep under way.
struct Scan {
  std::uint64_t scanned = 0;  // addresses of the current sweep that have finished
  std::uint64_t total = 0;    // addresses in the current sweep
  std::vector<std::string> networks;  // the searched networks, as CIDR text

  // {"scanned", "total", "networks"}
  json::Value to_json() const;
  void write_json(std::string& out) const;
  bool operator==(const Scan&) const = default;
};

struct Snapshot {
  Phase phase = Phase::searching;
  std::optional<model::DeviceAddr> device;  // also kept while reconnecting
  std::optional<model::Status> status;      // the unit's last known status
  std::vector<discovery::Candidate> candidates;  // while the user chooses
  std::optional<Scan> scan;
  std::optional<discovery::Hint> hint;      // why the last search found nothing
  std::optional<std::uint64_t> retryAt;     // wall-clock ms of the next search

  // {"phase","device","status","candidates","scan","hint","retryAt"}, every
  // key present, absent values as null.
  json::Value to_json() const;
  // Appends the text of json::dump(to_json()) to `out` without building a
  // value of the status, whose raw reply may be large: this text goes to the
  // page on every published change.
  void write_json(std::string& out) const;
  std::string json_text() const;
  bool operator==(const Snapshot&) const = default;
};

}  // namespace helix::session
