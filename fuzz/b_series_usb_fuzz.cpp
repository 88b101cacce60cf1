// "listDir" and "getWebDebug" arrays: no empty names, no empty lines, and no
// line ending in white space.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "helix/b_series/debug_log.hpp"
#include "helix/b_series/usb.hpp"
#include "json/json.hpp"
#include "text/unicode.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto reply = json::parse(bytes);
  if (!reply) return 0;
  // A reply that is not an array counts as zero elements, so the two size checks below then demand
  // empty results from both readers.
  const std::size_t elements = reply->is_array() ? reply->size() : 0;
  const auto entries = helix::b_series::usb_entries_from_json(*reply);
  // An upper bound, not an equality: a reader may drop elements but must not make one into
  // several.
  check(entries.size() <= elements);
  for (const auto& e : entries) check(!e.name.empty());
  const json::Value written = helix::b_series::to_json(entries);
  check(json::parse(json::dump(written)).has_value() && written.size() == entries.size());
  const auto lines = helix::b_series::debug_lines_from_json(*reply);
  check(lines.size() <= elements);
  for (const auto& line : lines) {
    check(!line.empty());
    const std::string_view trimmed = text::trim_white_space(line);
    // Comparing where the two views end, not their lengths, lets a line keep its indentation: "
    // a" passes and "a " fails. This needs trim_white_space to return a view into the line itself,
    // since a copy would end at another address.
    check(!trimmed.empty() && trimmed.data() + trimmed.size() == line.data() + line.size());
  }
  return 0;
}
