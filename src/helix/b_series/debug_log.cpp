/*
 * Flattens a JSON array into lines of text, keeping the array's order.
 */
#include "helix/b_series/debug_log.hpp"

#include <string_view>

#include "text/unicode.hpp"

namespace helix::b_series {

std::vector<std::string> debug_lines_from_json(const json::Value& elements) {
  std::vector<std::string> lines;
  if (!elements.is_array()) return lines;
  for (const auto& e : elements) {
    // Held in a named string because line only views into it until emplace_back copies the text.
    const std::string whole = e.is_string() ? e.get<std::string>() : json::dump(e);
    const std::string_view line = text::trim_end_white_space(whole);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace helix::b_series
