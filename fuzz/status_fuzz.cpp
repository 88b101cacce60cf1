// A Helix status reply from the wire to the page's JSON: parse, build the
// status, write it. Whatever a unit sends, the page must get valid JSON and
// the status must keep its own promises.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "helix/model/status.hpp"
#include "json/json.hpp"
#include "status_checks.hpp"
#include "text/unicode.hpp"

using status_checks::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = text::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  auto reply = json::parse(text);
  if (!reply) return 0;
  auto status = helix::model::Status::from_json(std::move(*reply));
  if (!status) return 0;
  const auto& s = *status;

  check(s.family == helix::model::Family::helix);
  check(!(s.artPath && s.artWeb));
  std::unordered_set<std::string> zones;
  for (const auto& z : s.zones) check(!z.empty() && zones.insert(z).second);
  for (const auto& f : s.favourites)
    check(!f.name.empty() && f.kind == helix::model::RadioKind::station && !f.desc);
  status_checks::check_written(s);
  return 0;
}
