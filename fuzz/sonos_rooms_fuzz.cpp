// The Sonos rooms of a B-series status: whatever the unit lists, every room
// points at an active entry of its own name, once per name, in list order.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "helix/client/outputs.hpp"
#include "json/json.hpp"
#include "text/unicode.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = text::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  const auto raw = json::parse(text);
  if (!raw) return 0;
  const auto rooms = helix::client::sonos_rooms(*raw);
  if (rooms.empty()) return 0;
  check(raw->is_object() && raw->contains("sonos") && (*raw)["sonos"].is_array());
  const json::Value& sonos = (*raw)["sonos"];
  std::set<std::string> names;
  std::size_t last_first = 0;
  for (const auto& room : rooms) {
    check(names.insert(room.name).second);
    check(room.id >= 1 && room.id <= sonos.size());
    check(sonos[room.id - 1].is_string() && sonos[room.id - 1].get<std::string>() == room.name);
    // The room stands where its name first occurs, and no earlier entry of
    // that name was active.
    std::size_t first = 0;
    while (!(sonos[first].is_string() && sonos[first].get<std::string>() == room.name)) ++first;
    check(first + 1 <= room.id);
    check(first + 1 > last_first);
    last_first = first + 1;
  }
  return 0;
}
