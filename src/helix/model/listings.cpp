/*
 * Reads the elements of a unit's list replies into records and turns those records into JSON.
 * Members are fetched through the lenient readers, where a missing key and an unusable text or
 * number both come back as nothing; each reading function then chooses between a fallback and
 * leaving the element out. The JSON side appends members in a fixed order, with absent values as
 * null. Nothing is kept between calls.
 */
#include "helix/model/listings.hpp"


#include "helix/model/readers.hpp"
#include "helix/model/record.hpp"
#include "text/unicode.hpp"

namespace helix::model {

namespace {

using namespace record;

// The shown name of a radio entry: its "name", else the element itself when
// it is a bare string or number.
std::string radio_name(const json::Value& element) {
  // For a bare element field gives nullptr and the second step reads the element itself, so 5
  // becomes "5". An object without a usable name yields nothing in both steps and gets the
  // fallback.
  auto name = json_text(field(element, "name"));
  if (!name) name = json_text(&element);
  if (!name) return "Unnamed station";
  return decode_entities(*name);
}

// A string "type" settles the kind and "flag" is not looked at. Any other "type" is passed over:
// {"type": 3, "flag": "0"} is a folder.
RadioKind radio_kind(const json::Value& element) {
  if (!element.is_object()) return RadioKind::station;
  if (const json::Value* type = field(element, "type"); type && type->is_string()) {
    // As typed: "dir " is a station.
    return text::ascii_iequals(type->get_ref<const std::string&>(), "dir") ? RadioKind::folder
                                                                           : RadioKind::station;
  }
  // The key must be known to exist before json_flag is asked, because json_flag reads a missing
  // value as false and would make every unmarked entry a folder.
  if (const json::Value* flag = field(element, "flag"))
    return json_flag(flag) ? RadioKind::station : RadioKind::folder;
  return RadioKind::station;
}

}  // namespace

std::string_view to_string(RadioKind k) { return k == RadioKind::folder ? "folder" : "station"; }
std::string_view to_string(FileKind k) { return k == FileKind::folder ? "folder" : "file"; }

json::Value RadioItem::to_json() const {
  json::Value v = object(4);
  put(v, "name", name);
  put(v, "desc", text_or_null(desc));
  put(v, "logo", text_or_null(logo));
  put(v, "kind", to_string(kind));
  return v;
}

// Members and their order must stay in step with to_json above, or the two texts differ.
void RadioItem::write_json(std::string& out) const {
  ObjectText o(out);
  write_string(o.member("name"), name);
  write_text_or_null(o.member("desc"), desc);
  write_text_or_null(o.member("logo"), logo);
  write_string(o.member("kind"), to_string(kind));
  o.close();
}

json::Value FileEntry::to_json() const {
  json::Value v = object(2);
  put(v, "name", name);
  put(v, "kind", to_string(kind));
  return v;
}

json::Value Setting::to_json() const {
  json::Value v = object(7);
  put(v, "key", key);
  put(v, "label", label);
  put(v, "text", text_or_null(text));
  // Whole values go out as doubles, so 5 is written as 5.0.
  put(v, "value", number_or_null(value));
  put(v, "min", number_or_null(min));
  put(v, "max", number_or_null(max));
  put(v, "step", number_or_null(step));
  return v;
}

RadioItem radio_item_from_json(const json::Value& element) {
  RadioItem item;
  item.name = radio_name(element);
  item.desc = json_decoded_text(field(element, "desc"));
  // The scheme is matched in lower case only, and the address is not entity-decoded, unlike the
  // name and description.
  item.logo = json_web_url(field(element, "logo"));
  item.kind = radio_kind(element);
  return item;
}

std::vector<RadioItem> radio_items_from_json(const json::Value& elements) {
  std::vector<RadioItem> items;
  if (!elements.is_array()) return items;
  items.reserve(elements.size());
  for (const auto& e : elements) items.push_back(radio_item_from_json(e));
  return items;
}

// The description stays unset, and "type" and "flag" are not consulted, so an element marked "dir"
// is still a station here.
RadioItem favourites(const json::Value& element) {
  RadioItem item;
  item.name = radio_name(element);
  item.logo = json_web_url(field(element, "logo"));
  item.kind = RadioKind::station;
  return item;
}

std::vector<FileEntry> files_from_json(const json::Value& elements) {
  std::vector<FileEntry> entries;
  if (!elements.is_array()) return entries;
  for (const auto& e : elements) {
    // A bare string or number is taken as a file's name; null, booleans, arrays and blank strings
    // give no text and are dropped.
    if (!e.is_object()) {
      if (auto name = json_text(&e)) entries.push_back({std::move(*name), FileKind::file});
      continue;
    }
    auto name = json_text(field(e, "name"));
    if (!name) continue;
    const auto type = json_number(field(e, "type"));
    // json_number also reads strings, so 2, "2" and "2.0" all mean a folder. A missing or
    // unreadable type compares unequal to 2.0 and gives a file.
    entries.push_back({std::move(*name), type == 2.0 ? FileKind::folder : FileKind::file});
  }
  return entries;
}

std::vector<std::string> tracks_from_json(const json::Value& elements) {
  std::vector<std::string> titles;
  if (!elements.is_array()) return titles;
  titles.reserve(elements.size());
  std::size_t n = 0;
  for (const auto& e : elements) {
    // Counted for titled elements too, so a fallback shows the track's position: "Intro", "" and
    // {} give "Intro", "Track 2" and "Track 3".
    ++n;
    std::optional<std::string> title;
    if (!e.is_object()) {
      title = json_text(&e);
    } else {
      // The first key with usable text wins; a blank "name" falls through to "title". Keys are
      // matched exactly, including the capital in "Track".
      for (const char* key : {"name", "title", "Track"})
        if ((title = json_text(field(e, key)))) break;
    }
    titles.push_back(title ? std::move(*title) : "Track " + std::to_string(n));
  }
  return titles;
}

std::vector<Setting> settings_from_json(const json::Value& object) {
  std::vector<Setting> settings;
  if (!object.is_object()) return settings;
  for (const auto& [key, entry] : object.items()) {
    if (!entry.is_object()) continue;
    // The value may be a number or a numeric string, "12.5" as well as 12.5; an entry without one
    // is skipped before a record is built.
    const auto value = json_number(field(entry, "value"));
    if (!value) continue;
    Setting s;
    s.key = key;
    s.label = json_text(field(entry, "label")).value_or(key);
    s.text = json_text(field(entry, "text"));
    s.value = *value;
    s.min = json_number(field(entry, "min"));
    s.max = json_number(field(entry, "max"));
    // A step of zero or less is dropped and later written as null, which keeps the promise that a
    // present step is positive.
    if (const auto step = json_number(field(entry, "step")); step && *step > 0) s.step = step;
    settings.push_back(std::move(s));
  }
  return settings;
}

json::Value to_json(const std::vector<RadioItem>& items) {
  json::Value a = json::Value::array();
  a.get_ref<json::Value::array_t&>().reserve(items.size());
  for (const auto& i : items) a.push_back(i.to_json());
  return a;
}

json::Value to_json(const std::vector<FileEntry>& entries) {
  json::Value a = json::Value::array();
  for (const auto& e : entries) a.push_back(e.to_json());
  return a;
}

json::Value to_json(const std::vector<Setting>& settings) {
  json::Value a = json::Value::array();
  for (const auto& s : settings) a.push_back(s.to_json());
  return a;
}

}  // namespace helix::model
