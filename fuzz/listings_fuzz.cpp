// One reply through every listing rule: radio items, favourites, SD-card
// files, CD tracks and settings, then written as the page gets them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "helix/model/listings.hpp"
#include "json/json.hpp"
#include "text/unicode.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

void check_written(const json::Value& records, std::size_t count) {
  check(records.is_array() && records.size() == count);
  // Reading back gets four levels more than the default depth, so records that nest a little
  // deeper than the reply they came from still parse.
  auto back = json::parse(json::dump(records), json::DEFAULT_DEPTH + 4);
  check(back.has_value() && back->size() == count);
}

// An absent address passes; one that is present must start with a lower-case http or https scheme.
bool web(const std::optional<std::string>& s) {
  return !s || s->starts_with("http://") || s->starts_with("https://");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace helix::model;
  // Malformed bytes are replaced before parsing, so broken UTF-8 in the input does not keep it
  // from reaching the listing rules.
  const std::string text = text::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  auto reply = json::parse(text);
  if (!reply) return 0;
  const json::Value& v = *reply;

  const auto items = radio_items_from_json(v);
  // One item for each element, even an unusable one: an array of three numbers must give three
  // items, and the next check wants a name on each. A reply that is not an array gives none.
  check(items.size() == (v.is_array() ? v.size() : 0));
  for (const auto& i : items) check(!i.name.empty() && web(i.logo));
  check_written(to_json(items), items.size());

  // favourites() takes a single element, not the whole reply, so the array test and the loop are
  // done here.
  if (v.is_array()) {
    std::vector<RadioItem> favs;
    for (const auto& e : v) favs.push_back(favourites(e));
    for (const auto& f : favs) check(!f.name.empty() && f.kind == RadioKind::station && !f.desc);
    check_written(to_json(favs), favs.size());
  }

  // The number of files is not held to the number of elements, as it is for radio items and
  // tracks.
  const auto files = files_from_json(v);
  for (const auto& f : files) check(!f.name.empty());
  check_written(to_json(files), files.size());

  const auto tracks = tracks_from_json(v);
  check(tracks.size() == (v.is_array() ? v.size() : 0));
  for (const auto& t : tracks) check(!t.empty());

  const auto settings = settings_from_json(v);
  // A zero or negative step from the reply must not come through as a step.
  for (const auto& s : settings) check(!s.step || *s.step > 0);
  check_written(to_json(settings), settings.size());
  return 0;
}
