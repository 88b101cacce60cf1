#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "helix/model/readers.hpp"
#include "text/unicode.hpp"

namespace helix::model {

namespace {

// Units write names no longer than this; anything longer is plain text that
// happens to hold an ampersand.
constexpr std::size_t kMaxNameBytes = 10;

std::optional<std::string_view> named(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  // Units pad titles with these; a no-break space would defeat trimming and
  // line breaking on the page.
  if (name == "nbsp") return " ";
  return std::nullopt;
}

int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

// "#65", "#x41", "#X+41": a printable Unicode scalar value, or nothing.
std::optional<char32_t> numeric(std::string_view name) {
  if (name.size() < 2 || name.front() != '#') return std::nullopt;
  name.remove_prefix(1);
  unsigned base = 10;
  if (name.front() == 'x' || name.front() == 'X') {
    base = 16;
    name.remove_prefix(1);
  }
  if (!name.empty() && name.front() == '+') name.remove_prefix(1);
  if (name.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : name) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<unsigned>(d);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  // Control characters would only disturb the page's layout.
  if (value < 0x20 || (value >= 0x7F && value <= 0x9F)) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

std::string decode_entities(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(pos, amp - pos));
    pos = amp + 1;
    // Looking no further than a name can reach keeps long texts full of
    // ampersands linear.
    const std::string_view window = text.substr(pos, kMaxNameBytes + 1);
    const std::size_t semi = window.find(';');
    if (semi != std::string_view::npos) {
      const std::string_view name = window.substr(0, semi);
      if (const auto s = named(name)) {
        out.append(*s);
        pos += semi + 1;
      } else if (const auto c = numeric(name)) {
        text::append_utf8(out, *c);
        pos += semi + 1;
      } else {
        out.push_back('&');
      }
    } else {
      out.push_back('&');
    }
    amp = text.find('&', pos);
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace helix::model
