#pragma once
// The records of a unit's list replies: radio listings and favourites, the
// SD-card folder listing, the CD track list and the generic settings. Each
// rule reads one element of a reply; an unreadable element gets a fallback or
// is left out, never an error. Whether the reply as a whole has the right
// shape is the asking command's business.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace helix::model {

enum class RadioKind : std::uint8_t { folder, station };

struct RadioItem {
  std::string name;                 // entities decoded; never empty
  std::optional<std::string> desc;  // entities decoded
  std::optional<std::string> logo;  // always an http or https address
  RadioKind kind = RadioKind::station;

  json::Value to_json() const;
  // Appends the text of json::dump(to_json()).
  void write_json(std::string& out) const;
  bool operator==(const RadioItem&) const = default;
};

enum class FileKind : std::uint8_t { folder, file };

struct FileEntry {
  std::string name;
  FileKind kind = FileKind::file;

  json::Value to_json() const;
  bool operator==(const FileEntry&) const = default;
};

struct Setting {
  std::string key;    // as the unit wrote it in its settings object
  std::string label;  // the key when the unit gives none
  std::optional<std::string> text;
  double value = 0;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> step;  // always greater than 0

  json::Value to_json() const;
  bool operator==(const Setting&) const = default;
};

std::string_view to_string(RadioKind k);
std::string_view to_string(FileKind k);

// One element of a radio directory or search listing.
RadioItem radio_item_from_json(const json::Value& element);
// The elements of a radio listing array, one item each; nothing for a value
// that is not an array.
std::vector<RadioItem> radio_items_from_json(const json::Value& elements);

// One element of a Helix status's "favourites": always a station.
RadioItem favourites(const json::Value& element);

// The elements of a "getFiles" array, leaving out those without a name.
std::vector<FileEntry> files_from_json(const json::Value& elements);

// The elements of a "getTracks" array: exactly one title per element.
std::vector<std::string> tracks_from_json(const json::Value& elements);

// The entries of a "getGenericSettings" object in the unit's key order,
// leaving out those without a numeric value.
std::vector<Setting> settings_from_json(const json::Value& object);

// JSON arrays of the records above, for the commands' replies.
json::Value to_json(const std::vector<RadioItem>& items);
json::Value to_json(const std::vector<FileEntry>& entries);
json::Value to_json(const std::vector<Setting>& settings);

}  // namespace helix::model
