/*
 * Appends single JSON values to the caller's string, matching the text json::dump gives for the
 * same value. Nothing already in the string is touched, so ObjectText can write a key first and
 * hand the same string on for its value.
 */
#include "helix/model/record.hpp"

#include <array>
#include <charconv>

#include "text/unicode.hpp"

namespace helix::model::record {

void write_string(std::string& out, std::string_view s) {
  // The JSON layer replaces invalid UTF-8 in its own way; leave such rare
  // texts to it so both writers always agree.
  if (!text::is_valid_utf8(s)) {
    out += json::dump(json::Value(std::string(s)));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Start of the bytes not yet copied. Stretches that need no escape are appended whole, when an
  // escape or the end is reached.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not count as control characters below 0x20.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s.substr(run));
  out += '"';
}

void write_number(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // The JSON layer's own shortest round-trip form ("2.0", "1e+20").
  std::array<char, 64> buf;
  // Takes finite values only, hence the test above; it writes no terminating zero, so the length
  // comes from the returned end.
  const char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), d);
  out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
}

void write_value(std::string& out, const json::Value& v) {
  // With replace, invalid UTF-8 becomes the replacement character instead of throwing.
  nlohmann::detail::serializer<json::Value> writer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                   nlohmann::detail::error_handler_t::replace);
  writer.dump(v, false, false, 0);
}

void write_unsigned(std::string& out, std::uint64_t n) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
  std::array<char, 24> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), n);
  out.append(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
}

}  // namespace helix::model::record
