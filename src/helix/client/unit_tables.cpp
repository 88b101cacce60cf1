/*
 * Keeps what the client remembers for each unit address: its protocol, its chosen output and its
 * radio trail. Each of these maps has its own mutex, and lookups hand back copies, so no caller
 * holds a reference into a map once the lock is gone. A room name becomes a stored number in
 * choose_output; with_outputs later checks that number against the status it is given and fills in
 * the status's zones and current zone.
 */
#include "helix/client/helix_client.hpp"

namespace helix::client {

void HelixClient::learn(const model::DeviceAddr& addr, Protocol protocol) {
  std::lock_guard lock(protocols_mutex_);
  protocols_.insert_or_assign(addr, std::move(protocol));
}

std::optional<std::string> HelixClient::protocol(const model::DeviceAddr& addr) const {
  std::lock_guard lock(protocols_mutex_);
  const auto it = protocols_.find(addr);
  if (it == protocols_.end()) return std::nullopt;
  return it->second.cgi;
}

// A unit without an entry and one set to its own speakers both give 0, so callers need no separate
// case.
std::uint32_t HelixClient::output(const model::DeviceAddr& addr) const {
  std::lock_guard lock(outputs_mutex_);
  const auto it = outputs_.find(addr);
  return it == outputs_.end() ? 0 : it->second;
}

model::Status HelixClient::with_outputs(const model::DeviceAddr& addr, model::Status status) {
  const std::vector<SonosRoom> rooms = sonos_rooms(status.raw);
  const std::uint32_t chosen = output(addr);

  std::string zone(OWN_SPEAKERS);
  std::uint32_t out = 0;
  // The stored number is a position in "sonos"; the room is recognised by
  // the name now standing there, and its id may be an earlier position.
  if (chosen > 0 && status.raw.is_object()) {
    const auto sonos = status.raw.find("sonos");
    // With 2 stored and "sonos" holding ["Bath", "Kitchen"], index 1 gives "Kitchen", and the
    // first room of that name supplies zone and id. With 3 stored there is no such entry, so the
    // own speakers and 0 stand.
    if (sonos != status.raw.end() && sonos->is_array() && chosen <= sonos->size()) {
      const json::Value& entry = (*sonos)[chosen - 1];
      if (entry.is_string()) {
        for (const SonosRoom& room : rooms) {
          if (room.name == entry.get_ref<const std::string&>()) {
            zone = room.name;
            out = room.id;
            break;
          }
        }
      }
    }
  }
  // A number that no longer leads to a room is replaced by 0, and one that matched a room with
  // another id by that id, so the next call starts from the corrected value.
  if (out != chosen) {
    std::lock_guard lock(outputs_mutex_);
    outputs_.insert_or_assign(addr, out);
  }

  status.zones.clear();
  status.zones.reserve(rooms.size() + 1);
  status.zones.emplace_back(OWN_SPEAKERS);
  for (const SonosRoom& room : rooms) status.zones.push_back(room.name);
  status.zone = std::move(zone);
  return status;
}

std::expected<void, HelixError> HelixClient::choose_output(const model::DeviceAddr& addr,
                                                           const std::vector<SonosRoom>& rooms,
                                                           std::string_view name) {
  // Unset means that no room matched; 0 can't say so, being the valid number of the own speakers.
  // On that failure the earlier choice stays in the map.
  std::optional<std::uint32_t> out;
  if (name == OWN_SPEAKERS) {
    out = 0;
  } else {
    for (const SonosRoom& room : rooms) {
      if (room.name == name) {
        out = room.id;
        break;
      }
    }
  }
  if (!out) return std::unexpected(HelixError::invalid("There's no \"" + std::string(name) + "\" to play to."));
  std::lock_guard lock(outputs_mutex_);
  outputs_.insert_or_assign(addr, *out);
  return {};
}

std::optional<std::string> HelixClient::radio_crumbs(const model::DeviceAddr& addr) const {
  std::lock_guard lock(trails_mutex_);
  const auto it = trails_.find(addr);
  // An empty trail counts as none, which also keeps front() below valid.
  if (it == trails_.end() || it->second.crumbs.empty()) return std::nullopt;
  const auto& crumbs = it->second.crumbs;
  std::string joined = crumbs.front();
  // Crumbs "a", "b", "c" give "a>b>c"; a ">" inside a crumb is not escaped.
  for (std::size_t i = 1; i < crumbs.size(); ++i) joined.append(">").append(crumbs[i]);
  return joined;
}

std::optional<RadioTrail> HelixClient::trail(const model::DeviceAddr& addr) const {
  std::lock_guard lock(trails_mutex_);
  const auto it = trails_.find(addr);
  if (it == trails_.end()) return std::nullopt;
  // Unlike radio_crumbs, this gives a trail whose crumbs are empty too.
  return it->second;
}

void HelixClient::set_trail_crumbs(const model::DeviceAddr& addr, std::vector<std::string> crumbs) {
  // The callback moves from the parameter, so it is good for a single run; it leaves the trail's
  // items alone.
  with_trail(addr, [&](RadioTrail& t) { t.crumbs = std::move(crumbs); });
}

void HelixClient::set_trail_items(const model::DeviceAddr& addr, std::vector<model::RadioItem> items) {
  with_trail(addr, [&](RadioTrail& t) { t.items = std::move(items); });
}

}  // namespace helix::client
