/*
 * Decodes, encodes, trims and escapes UTF-8 held in byte strings. One strict decoder, decode_at,
 * reads a single code point or malformed piece and reports how many bytes it spans; validation,
 * lossy decoding, counting, trimming and quoting walk the text by that length. The position has to
 * be inside the text before each step, since the decoder reads a byte at once. The two ASCII
 * helpers at the end go byte by byte without decoding.
 */
#include "text/unicode.hpp"

namespace text {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return false;
  }
}

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Length of the maximal subpart starting at pos when invalid, 0 when the
// sequence there is a valid code point (then `out` and `len` are set).
struct Step {
  char32_t value;
  // At least 1 in every result, valid or not, so a loop that adds it cannot stall.
  std::size_t length;
  bool valid;
};

// Needs pos < s.size(), as the first byte is read unchecked. The lead byte sets how many bytes
// must follow and supplies the top bits; each following byte adds six more. For E2 82 AC the value
// goes 0x2, 0x82, 0x20AC.
Step decode_at(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need;
  char32_t value;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1; value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2; value = b0 & 0x0F;
    // Below A0 the three bytes would spell a value under 0x800, which has a shorter form.
    if (b0 == 0xE0) lo = 0xA0;
    // ED A0 and up would give the surrogates U+D800 to U+DFFF, which are no scalar values.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3; value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    // F4 90 would already be 0x110000, past the last code point.
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return {kReplacement, i, false};
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    // The byte that does not fit stays unread, since it may start the next character: E2 82 41
    // gives one piece of length 2, then "A".
    if (b < l || b > h) return {kReplacement, i, false};
    value = (value << 6) | (b & 0x3F);
  }
  return {value, need + 1, true};
}
}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const Step st = decode_at(s, pos);
  pos += st.length;
  return st.value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Step st = decode_at(bytes, pos);
    if (!st.valid) return false;
    pos += st.length;
  }
  return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t run = 0;  // start of the current run of valid bytes
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) { ++pos; continue; }
    const Step st = decode_at(bytes, pos);
    if (st.valid) { pos += st.length; continue; }
    // Copies the pending valid run in one go. For 61 FF 62 that is "a"; then U+FFFD goes in and
    // the run restarts at index 2, leaving "b" for the last append.
    out.append(bytes.substr(run, pos - run));
    append_utf8(out, kReplacement);
    pos += st.length;
    run = pos;
  }
  out.append(bytes.substr(run));
  return out;
}

std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n) pos += decode_at(s, pos).length;
  return n;
}

std::string_view trim_start_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Step st = decode_at(s, begin);
    if (!st.valid || !is_white_space(st.value)) break;
    begin += st.length;
  }
  return s.substr(begin);
}

std::string_view trim_end_white_space(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Step back to the start of the last code point (at most 4 bytes).
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    const Step st = decode_at(s, start);
    // The code point has to finish exactly at end. In 20 80 the step back lands on the space,
    // which is one byte long, so the stray 80 stops the trimming instead of being cut off with it.
    if (!st.valid || start + st.length != end || !is_white_space(st.value)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim_white_space(std::string_view s) {
  return trim_end_white_space(trim_start_white_space(s));
}

std::string debug_quoted(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(s, pos);
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        // The other control characters, C1 included, would garble the line.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          out += "\\u{";
          if (c >= 0x10) out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
          out += '}';
        } else {
          out.append(s.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Bytes outside A to Z must match exactly, so accented letters that differ in case compare
// unequal.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace text
