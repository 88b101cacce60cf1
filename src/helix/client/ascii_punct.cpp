/*
 * Rewrites UTF-8 text one code point at a time: the switch substitutes and moves on, the range
 * check drops controls, and whatever is left is encoded again unchanged.
 */
#include "helix/client/ascii_punct.hpp"

#include "text/unicode.hpp"

namespace helix::client {

std::string ascii_punct(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = text::next_code_point(text, pos);
    switch (c) {
      case 0x00A0: case 0x2009: case 0x200B: out += ' '; continue;
      case 0x2010: case 0x2013: case 0x2014: case 0x2212: out += '-'; continue;
      case 0x2018: case 0x2019: case 0x201A: case 0x2032: out += '\''; continue;
      case 0x201C: case 0x201D: case 0x201E: case 0x2033: out += '"'; continue;
      case 0x2026: out += "..."; continue;
      default: break;
    }
    // Tabs and line breaks vanish without leaving a space: "a\tb" becomes "ab".
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
    text::append_utf8(out, c);
  }
  // Trimmed last, so that a U+200B at either end, by now a plain space, goes too.
  return std::string(text::trim_white_space(out));
}

}  // namespace helix::client
