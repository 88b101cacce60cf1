#pragma once
// What a search gives back: the units it found, or why it found none.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "helix/model/device_addr.hpp"
#include "helix/model/status.hpp"
#include "json/json.hpp"

namespace helix::discovery {

// A unit that answered, with the status its probe read.
struct Candidate {
  model::DeviceAddr device;
  model::Status status;

  // {"device": ..., "status": ...}
  json::Value to_json() const;
  // Appends the text of json::dump(to_json()) to `out`.
  void write_json(std::string& out) const;
  bool operator==(const Candidate&) const = default;
};

// Why a search found nothing.
enum class Hint : std::uint8_t {
  // There was no local private network to search.
  Offline,
  // Every connection attempt failed as unreachable: the system keeps the
  // program off the local network.
  LocalNetworkDenied,
};

// "offline", "localNetworkDenied"
std::string_view json_word(Hint hint);
json::Value to_json(Hint hint);
json::Value to_json(const std::optional<Hint>& hint);
json::Value to_json(const std::vector<Candidate>& candidates);
void write_json(std::string& out, const std::vector<Candidate>& candidates);

// For log lines: Offline, LocalNetworkDenied; an optional one as None,
// Some(Offline) or Some(LocalNetworkDenied).
std::string_view debug(Hint hint);
std::string debug(const std::optional<Hint>& hint);

// Bytewise on the host text (a prefix first), so 10.0.0.12 comes before
// 10.0.0.9; the port does not count.
bool host_before(const Candidate& a, const Candidate& b);
// Stable, so candidates on one host keep the order they were found in.
void sort_by_host(std::vector<Candidate>& candidates);

}  // namespace helix::discovery
