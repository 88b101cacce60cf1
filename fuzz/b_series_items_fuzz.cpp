// Library list and preset replies: whatever the unit sends, every item is
// showable and its JSON form reads back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helix/b_series/items.hpp"
#include "json/json.hpp"
#include "text/unicode.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_written(const json::Value& written, const helix::b_series::Item& it) {
  const auto back = json::parse(json::dump(written));
  check(back.has_value() && back->is_object() && back->size() == 6);
  check(back->begin().key() == "id" && (*back)["id"] == it.id);
  check((*back)["kind"] == it.kind.to_string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto reply = json::parse(bytes);
  if (!reply) return 0;
  using helix::b_series::ItemKind;
  if (const auto items = helix::b_series::items_from_json(*reply)) {
    for (const auto& it : *items) {
      check(!it.name.empty() && text::trim_white_space(it.name) == it.name);
      check(it.artist != it.name && it.album != it.name);
      check(!it.artist || (!it.artist->empty() && text::trim_white_space(*it.artist) == *it.artist));
      check(it.kind == ItemKind::from_id(it.id));
      check_written(it.to_json(), it);
    }
    const json::Value all = helix::b_series::to_json(*items);
    check(all.is_array() && all.size() == items->size());
  }
  const auto presets = helix::b_series::presets_from_json(*reply);
  check(presets.has_value() == helix::b_series::items_from_json(*reply).has_value());
  if (presets) {
    std::size_t n = 0;
    for (const auto& p : *presets) {
      // Slot numbers stand in for missing ids, so they leave the preset
      // range only past a million presets.
      check(p.kind == ItemKind::preset && (n++ >= 1'000'000 || ItemKind::from_id(p.id) == ItemKind::preset));
      check(text::trim_white_space(p.name) == p.name);
      check(!p.artist && !p.album && !p.count);
      check_written(p.to_json(), p);
    }
  }
  return 0;
}
