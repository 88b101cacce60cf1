/*
 * Turns the unit's loosely shaped list replies into Items, and those into JSON for the page.
 * Library lists and presets share one search for the array in a reply and one id reader; after
 * that they part: listing_from_json drops entries that item can't read and records where the kept
 * ones stood, while presets_from_json keeps one Item per element. The id decides the kind, and the
 * kind decides which key is tried first for a library entry's name.
 */
#include "helix/b_series/items.hpp"

#include <charconv>
#include <initializer_list>
#include <system_error>

#include "helix/model/readers.hpp"
#include "helix/model/record.hpp"
#include "text/unicode.hpp"

namespace helix::b_series {

namespace {

using helix::model::field;
using helix::model::json_string;
using helix::model::record::text_or_null;
using helix::model::record::value_or_null;

// "artist" and "album" repeat the name on the unit's own entries (an album's
// "album" is its name); showing it twice tells the user nothing.
std::optional<std::string> other_than(const json::Value& entry, std::string_view key,
                                      const std::string& name) {
  auto t = json_string(field(entry, key));
  if (t && *t == name) return std::nullopt;
  return t;
}

// The unit names an entry under the key of its kind, and falls back to the
// other keys when a firmware leaves that one out.
std::string_view own_name_key(ItemKind kind) {
  switch (kind) {
    case ItemKind::album: return "album";
    case ItemKind::track:
    case ItemKind::cdTrack: return "track";
    case ItemKind::artist: return "artist";
    default: return "name";
  }
}

// The pointer reaches into reply, which must outlive it. An object without an array member gives
// null, but an empty array still counts as a list.
const json::Value* find_list(const json::Value& reply) {
  if (reply.is_array()) return &reply;
  if (reply.is_object())
    for (const auto& member : reply)
      if (member.is_array()) return &member;
  return nullptr;
}

}  // namespace

std::optional<std::uint64_t> playlist_number(std::uint64_t id) {
  constexpr std::uint64_t FIRST_PLAYLIST = 4'000'000;
  // Refuses before subtracting, since the ids are unsigned and a smaller one would wrap round:
  // 4,000,007 gives 7, 3,000,007 gives none.
  if (ItemKind::from_id(id) != ItemKind::playlist) return std::nullopt;
  return id - FIRST_PLAYLIST;
}

std::string_view ItemKind::to_string() const {
  switch (value_) {
    case album: return "album";
    case track: return "track";
    case artist: return "artist";
    case playlist: return "playlist";
    case preset: return "preset";
    case cdTrack: return "cdTrack";
    case other: break;
  }
  return "other";
}

json::Value Item::to_json() const {
  json::Value v = json::Value::object();
  v["id"] = id;
  v["kind"] = kind.to_string();
  v["name"] = name;
  v["artist"] = text_or_null(artist);
  v["album"] = text_or_null(album);
  v["count"] = value_or_null(count);
  return v;
}

std::optional<std::uint64_t> read_id(const json::Value* v) {
  if (v == nullptr) return std::nullopt;
  // Taken first, so ids from 2^63 up, which a signed read couldn't hold, keep their value.
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
  }
  if (!v->is_string()) return std::nullopt;
  std::string_view s = text::trim_white_space(v->get_ref<const std::string&>());
  if (s.starts_with('+')) s.remove_prefix(1);
  // from_chars would take a sign of its own; only digits may follow.
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), id);
  // Overflow sets ec, and trailing characters leave end short: "12a" stops at the a and is refused
  // as a whole.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return id;
}

std::optional<Item> item(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto id = read_id(field(entry, "id"));
  if (!id) return std::nullopt;
  Item it;
  it.id = *id;
  it.kind = ItemKind::from_id(*id);
  std::optional<std::string> name = json_string(field(entry, own_name_key(it.kind)));
  // Searches only while no name was found. A track 2,000,001 that carries just "album": "Blue" is
  // named "Blue", and other_than then leaves its album out.
  for (const char* key : {"name", "title", "track", "album", "artist"}) {
    if (name) break;
    name = json_string(field(entry, key));
  }
  if (!name) return std::nullopt;
  it.name = std::move(*name);
  it.artist = other_than(entry, "artist", it.name);
  it.album = other_than(entry, "album", it.name);
  // Read by the same rules as an id, so a "length" such as "3:45" gives no count, but the entry
  // stays.
  it.count = read_id(field(entry, "length"));
  return it;
}

std::optional<std::vector<Item>> items_from_json(const json::Value& reply) {
  auto listing = listing_from_json(reply);
  if (!listing) return std::nullopt;
  return std::move(listing->items);
}

std::optional<Listing> listing_from_json(const json::Value& reply) {
  const json::Value* list = find_list(reply);
  if (list == nullptr) return std::nullopt;
  Listing listing;
  // Counted before filtering: three entries with the middle one unreadable give length 3, two
  // items, and places 0 and 2.
  listing.length = list->size();
  listing.items.reserve(list->size());
  listing.places.reserve(list->size());
  for (std::size_t place = 0; place < list->size(); ++place)
    if (auto it = item((*list)[place])) {
      listing.items.push_back(std::move(*it));
      listing.places.push_back(place);
    }
  return listing;
}

std::optional<std::vector<Item>> presets_from_json(const json::Value& reply) {
  const json::Value* list = find_list(reply);
  if (list == nullptr) return std::nullopt;
  std::vector<Item> presets;
  presets.reserve(list->size());
  std::uint64_t n = 0;
  for (const auto& element : *list) {
    Item p;
    p.kind = ItemKind::preset;
    // An id outside the preset range would make playing the slot play
    // something else, so the slot's own number stands in for it.
    const auto id = read_id(field(element, "id"));
    // In the third slot an id of 2,000,005, a track's, becomes 6,000,002, as n counts from 0.
    p.id = id && ItemKind::from_id(*id) == ItemKind::preset ? *id : 6'000'000 + n;
    std::optional<std::string> name;
    for (const char* key : {"name", "title", "station"})
      if ((name = json_string(field(element, key)))) break;
    // A preset with no name in any form keeps an empty one, as dropping it would shift the later
    // slots.
    if (name) p.name = std::move(*name);
    else if (element.is_string())
      p.name = std::string(text::trim_white_space(element.get_ref<const std::string&>()));
    presets.push_back(std::move(p));
    ++n;
  }
  return presets;
}

json::Value to_json(const std::vector<Item>& items) {
  json::Value a = json::Value::array();
  for (const auto& it : items) a.push_back(it.to_json());
  return a;
}

}  // namespace helix::b_series
