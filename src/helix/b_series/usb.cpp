/*
 * Converts a decoded folder listing into entries, and entries back into JSON. An array element is
 * read either as a bare string, whose trailing slash marks a folder, or as an object, whose folder
 * mark is_folder works out. Elements that yield no name are dropped, so an entry's index may
 * differ from its place in the unit's array.
 */
#include "helix/b_series/usb.hpp"

#include "helix/model/readers.hpp"

namespace helix::b_series {

namespace {

using helix::model::field;

bool is_folder(const json::Value& entry) {
  const json::Value* dir = field(entry, "dir");
  if (dir && dir->is_boolean() && dir->get<bool>()) return true;
  // A "dir" that is false or no boolean does not settle it: {"dir": false, "type": 2} still counts
  // as a folder.
  const json::Value* type = field(entry, "type");
  if (type == nullptr) return false;
  // 2.0 is not the firmware's folder code: it only ever writes the integer.
  if (type->is_number_integer()) return type->get<std::int64_t>() == 2;
  return type->is_string() && type->get_ref<const std::string&>() == "dir";
}

}  // namespace

json::Value UsbEntry::to_json() const {
  json::Value v = json::Value::object();
  v["name"] = name;
  v["folder"] = folder;
  return v;
}

std::vector<UsbEntry> usb_entries_from_json(const json::Value& elements) {
  std::vector<UsbEntry> entries;
  if (!elements.is_array()) return entries;
  for (const auto& e : elements) {
    UsbEntry entry;
    if (e.is_string()) {
      // Names are taken as the drive has them: spaces may belong to them.
      std::string_view name = e.get_ref<const std::string&>();
      // Read before the slashes are stripped: "Music//" becomes the folder "Music", while "/" ends
      // up empty and is dropped below.
      entry.folder = name.ends_with('/');
      while (name.ends_with('/')) name.remove_suffix(1);
      entry.name = std::string(name);
    } else if (const json::Value* name = field(e, "name"); name && name->is_string()) {
      entry.name = name->get<std::string>();
      entry.folder = is_folder(e);
    }
    if (!entry.name.empty()) entries.push_back(std::move(entry));
  }
  return entries;
}

json::Value to_json(const std::vector<UsbEntry>& entries) {
  json::Value a = json::Value::array();
  for (const auto& e : entries) a.push_back(e.to_json());
  return a;
}

}  // namespace helix::b_series
