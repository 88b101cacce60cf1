#pragma once
// The B-series music library as the page sees it. The unit names every entry
// by a numeric id whose range says what the entry is, and its list replies
// spell names and figures in whichever keys and types its firmware chose;
// these readers take what came and leave out what cannot be shown.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace helix::b_series {

// A class around the enumeration so that the id rule sits with the values
// (`ItemKind::from_id`) while `ItemKind::album` still names a value.
class ItemKind {
 public:
  enum Value : std::uint8_t { album, track, artist, playlist, preset, cdTrack, other };

  constexpr ItemKind(Value v) : value_(v) {}  // NOLINT: a value is a kind
  constexpr operator Value() const { return value_; }

  // What the entry with this id is, by the id's range.
  static constexpr ItemKind from_id(std::uint64_t id) {
    switch (id / 1'000'000) {
      case 1: return album;
      case 2: return track;
      case 3: return artist;
      case 4: return playlist;
      case 6: return preset;
      case 12: return cdTrack;
      default: return other;
    }
  }

  // The camelCase word the page reads.
  std::string_view to_string() const;

 private:
  Value value_;
};

// The unit numbers its playlists from 0 in some commands: the id less the
// first playlist id. None for an id that is no playlist's, which no
// subtraction may turn into a number.
std::optional<std::uint64_t> playlist_number(std::uint64_t id);

struct Item {
  std::uint64_t id = 0;
  ItemKind kind = ItemKind::other;
  std::string name;                   // trimmed, never empty for a library entry
  std::optional<std::string> artist;  // never equal to the name
  std::optional<std::string> album;   // never equal to the name
  std::optional<std::uint64_t> count;  // the unit's "length" figure

  // {id, kind, name, artist, album, count}; absent values as null.
  json::Value to_json() const;
  bool operator==(const Item&) const = default;
};

// An entry's "id" as the unit may write it: a non-negative JSON integer, or
// a string of digits (white space around it, one "+" in front allowed) that
// fits 64 bits.
std::optional<std::uint64_t> read_id(const json::Value* v);

// One entry of a library list; none when it has no id or no name to show.
std::optional<Item> item(const json::Value& entry);

// A parsed list reply: the array itself, or the first array member of an
// object. None when the reply holds no list; entries that are no item are
// left out.
std::optional<std::vector<Item>> items_from_json(const json::Value& reply);

// A list reply with the unit's own count of its entries, unreadable ones
// included: whether a page came back full is the unit's count, not ours.
// `places` holds each item's index in the unit's array, since the unit
// counts positions among all its entries, readable or not.
struct Listing {
  std::vector<Item> items;
  std::size_t length = 0;
  std::vector<std::size_t> places;  // one per item
};
std::optional<Listing> listing_from_json(const json::Value& reply);

// A parsed "getPresets" reply, found like a list reply. Every element gives
// one preset, so the positions on the page match the unit's preset slots.
std::optional<std::vector<Item>> presets_from_json(const json::Value& reply);

json::Value to_json(const std::vector<Item>& items);

}  // namespace helix::b_series
