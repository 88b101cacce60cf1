#include "helix/client/outputs.hpp"

#include <optional>
#include <unordered_map>

namespace helix::client {

namespace {

// A "sonosActive" entry: booleans and integers say what they say; anything
// else the unit writes there has never meant "inactive".
bool active_flag(const json::Value& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() != 0;
  if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
  return true;
}

struct Room {
  const std::string* name;
  bool active;
  std::uint32_t id;
};

}  // namespace

std::vector<SonosRoom> sonos_rooms(const json::Value& raw) {
  if (!raw.is_object()) return {};
  const auto sonos = raw.find("sonos");
  if (sonos == raw.end() || !sonos->is_array()) return {};

  // Flags only count when they line up with the entries one to one.
  const json::Value* flags = nullptr;
  if (const auto a = raw.find("sonosActive");
      a != raw.end() && a->is_array() && a->size() == sonos->size())
    flags = &*a;

  std::vector<Room> rooms;
  std::unordered_map<std::string_view, std::size_t> by_name;
  for (std::size_t i = 0; i < sonos->size(); ++i) {
    const json::Value& entry = (*sonos)[i];
    if (!entry.is_string()) continue;
    const std::string& name = entry.get_ref<const std::string&>();
    const bool active = flags == nullptr || active_flag((*flags)[i]);
    const auto position = static_cast<std::uint32_t>(i + 1);
    const auto [at, first] = by_name.try_emplace(name, rooms.size());
    if (first) {
      rooms.push_back({&name, active, active ? position : 0});
    } else if (active && !rooms[at->second].active) {
      rooms[at->second].active = true;
      rooms[at->second].id = position;
    }
  }

  std::vector<SonosRoom> out;
  for (const Room& r : rooms)
    if (r.active) out.push_back({*r.name, r.id});
  return out;
}

}  // namespace helix::client
