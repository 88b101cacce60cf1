// A Helix status reply from the wire to the page's JSON: parse, build the
// status, write it. Whatever a unit sends, the page must get valid JSON and
// the status must keep its own promises.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "helix/model/status.hpp"
#include "json/json.hpp"
#include "text/unicode.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = text::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  auto reply = json::parse(text);
  if (!reply) return 0;
  auto status = helix::model::Status::from_json(std::move(*reply));
  if (!status) return 0;
  const auto& s = *status;

  check(s.family == helix::model::Family::helix);
  check(!s.volume || *s.volume <= 100);
  check(!(s.artPath && s.artWeb));
  check(!s.artPath || s.artPath->starts_with('/'));
  check(!s.artWeb || s.artWeb->starts_with("http://") || s.artWeb->starts_with("https://"));
  std::unordered_set<std::string> zones;
  for (const auto& z : s.zones) check(!z.empty() && zones.insert(z).second);
  for (const auto& f : s.favourites)
    check(!f.name.empty() && f.kind == helix::model::RadioKind::station && !f.desc);
  check(s == helix::model::Status(s));

  const std::string out = json::dump(s.to_json());
  std::string written;
  s.write_json(written);
  check(written == out);
  // The written status nests a little deeper than the reply it holds.
  auto back = json::parse(out, json::DEFAULT_DEPTH + 4);
  check(back.has_value() && back->is_object() && back->size() == 30);
  return 0;
}
