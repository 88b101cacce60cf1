#include "helix/b_series/debug_log.hpp"

#include <string_view>

#include "text/unicode.hpp"

namespace helix::b_series {

namespace {

std::string_view trim_end(std::string_view s) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    // An invalid byte counts as text, never as white space.
    if (!text::is_white_space(text::next_code_point(s, pos))) end = pos;
  }
  return s.substr(0, end);
}

}  // namespace

std::vector<std::string> debug_lines_from_json(const json::Value& elements) {
  std::vector<std::string> lines;
  if (!elements.is_array()) return lines;
  for (const auto& e : elements) {
    const std::string whole = e.is_string() ? e.get<std::string>() : json::dump(e);
    const std::string_view line = trim_end(whole);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace helix::b_series
