// "getWebInfo" replies: figures are finite, counts never wrap, and the raw
// copy loses exactly the unit's "ip".
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helix/b_series/unit_info.hpp"
#include "json/json.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// An absent figure passes. One that is present must be zero or more, and isfinite also turns away
// NaN and infinity.
void check_size(const std::optional<double>& d) { check(!d || (std::isfinite(*d) && *d >= 0)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto reply = json::parse(bytes);
  if (!reply) return 0;
  const auto info = helix::b_series::unit_info_from_json(*reply);
  check(info.has_value() == reply->is_object());
  if (!info) return 0;
  check_size(info->capacityGb);
  check_size(info->usedGb);
  check(info->formats.size() <= 4);
  const bool had_ip = reply->contains("ip");
  check(info->raw.is_object() && !info->raw.contains("ip"));
  // Adding "ip" back makes the counts agree: a reply of five members with "ip" must leave four in
  // raw. Together with the loop below, which finds each raw member unchanged in the reply, this
  // proves that nothing else was dropped, added or altered.
  check(info->raw.size() + (had_ip ? 1 : 0) == reply->size());
  for (const auto& [key, value] : info->raw.items()) check(reply->at(key) == value);
  // Without "ip" nothing moves.
  if (!had_ip) check(info->raw == *reply);
  const auto back = json::parse(json::dump(info->to_json()));
  // The count is the same whichever figures are absent, so a member added to to_json() or taken
  // from it must change the 11 here.
  check(back.has_value() && back->is_object() && back->size() == 11);
  check(back->at("raw").is_object());
  // A missing key is passed over.
  const auto first = helix::b_series::info_number(*reply, {"tracks"});
  // The input may really hold this key, and its value could then rightly differ from that of
  // "tracks".
  if (!reply->contains("no such key"))
    check(helix::b_series::info_number(*reply, {"no such key", "tracks"}) == first);
  check_size(first);
  return 0;
}
