#include "json/json.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <limits>

namespace json {

namespace {
// Nesting depth of the text, ignoring brackets inside strings. Cheaper than a
// callback parser, and lets the plain parser run at full speed.
bool depth_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[': case '{':
        if (++depth > max_depth) return false;
        break;
      case ']': case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

// A number token too large for a double (such as 1e400) is valid JSON, but
// the parser refuses it. Such a value could only ever be written as null, so
// it is read as null and the rest of the reply survives. Returns the text with
// those tokens replaced, or nothing when there were none.
std::optional<std::string> without_overflowing_numbers(std::string_view text) {
  std::string out;
  bool changed = false;
  bool in_string = false;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') { in_string = true; continue; }
    if (c != '-' && (c < '0' || c > '9')) continue;
    std::size_t end = i + 1;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '.' || text[end] == 'e' || text[end] == 'E' ||
                                 text[end] == '+' || text[end] == '-'))
      ++end;
    const std::string token(text.substr(i, end - i));
    char* stop = nullptr;
    const double d = std::strtod(token.c_str(), &stop);
    if (stop == token.c_str() + token.size() && std::isinf(d)) {
      out.append(text.substr(copied, i - copied));
      out.append("null");
      copied = end;
      changed = true;
    }
    i = end - 1;
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

template <typename Int>
Int saturate(double d) {
  if (std::isnan(d)) return 0;
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  if (d <= static_cast<double>(lo)) return lo;
  // static_cast<double>(hi) may round up to 2^N, which is already out of range.
  if (d >= static_cast<double>(hi)) return hi;
  return static_cast<Int>(d);
}

// The parser takes a NUL byte for the end of the text and skips a leading
// byte-order mark; JSON allows neither. A raw NUL is valid nowhere in JSON
// (inside a string it must be escaped), so any NUL refuses the text.
bool outside_json(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos;
}
}  // namespace

std::expected<Value, std::string> parse(std::string_view text, std::size_t max_depth) {
  if (outside_json(text)) return std::unexpected("not a JSON value");
  if (!depth_within(text, max_depth)) return std::unexpected("nesting too deep");
  Value v = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) {
    const auto mended = without_overflowing_numbers(text);
    if (mended) v = Value::parse(mended->begin(), mended->end(), nullptr, false);
    if (v.is_discarded()) return std::unexpected("not a JSON value");
  }
  return v;
}

bool repeats_top_level_key(std::string_view text) {
  std::set<std::string, std::less<>> seen;
  bool repeated = false;
  const Value::parser_callback_t note = [&](int depth, Value::parse_event_t event, Value& parsed) {
    if (event == Value::parse_event_t::key && depth == 1 &&
        !seen.insert(parsed.get<std::string>()).second)
      repeated = true;
    return depth == 0;  // nothing below the top is kept
  };
  [[maybe_unused]] const Value top = Value::parse(text.begin(), text.end(), note, false);
  return repeated;
}

std::string dump(const Value& v) {
  return v.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string dump_pretty(const Value& v) {
  return v.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::int64_t saturate_i64(double d) { return saturate<std::int64_t>(d); }
std::uint64_t saturate_u64(double d) { return saturate<std::uint64_t>(d); }
std::uint32_t saturate_u32(double d) { return saturate<std::uint32_t>(d); }
std::int32_t saturate_i32(double d) { return saturate<std::int32_t>(d); }

}  // namespace json
