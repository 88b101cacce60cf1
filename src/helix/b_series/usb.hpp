#pragma once
// One entry of a USB folder listing ("listDir"). Firmwares answer with bare
// names (a folder ending in "/") or with objects.
#include <string>
#include <vector>

#include "json/json.hpp"

namespace helix::b_series {

struct UsbEntry {
  std::string name;  // never empty
  bool folder = false;

  // {name, folder}.
  json::Value to_json() const;
  bool operator==(const UsbEntry&) const = default;
};

// The elements of a "listDir" array, in order; elements without a name are
// left out, and so is everything when the value is not an array.
std::vector<UsbEntry> usb_entries_from_json(const json::Value& elements);

json::Value to_json(const std::vector<UsbEntry>& entries);

}  // namespace helix::b_series
