#include "helix/model/readers.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "text/unicode.hpp"

namespace helix::model {

namespace {

// The form read_decimal takes, and where its first significant digit stands.
struct DecimalShape {
  bool ok = false;
  bool negative = false;
  // Power of ten of the first significant digit plus the exponent: lets an
  // out-of-range result be told apart as overflow (> 0) or underflow.
  std::int64_t magnitude = 0;
};

DecimalShape decimal_shape(std::string_view s) {
  DecimalShape shape;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    shape.negative = s[i] == '-';
    ++i;
  }
  const auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  std::size_t digits = 0;
  std::int64_t int_digits = 0;   // significant digits before the point
  std::int64_t leading_zeros = 0;  // zeros after the point before the first significant digit
  bool seen_significant = false;
  while (digit(i)) {
    if (seen_significant || s[i] != '0') {
      seen_significant = true;
      ++int_digits;
    }
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (digit(i)) {
      if (!seen_significant) {
        if (s[i] == '0') ++leading_zeros;
        else seen_significant = true;
      }
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return shape;
  std::int64_t exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exp_negative = s[i] == '-';
      ++i;
    }
    if (!digit(i)) return shape;
    while (digit(i)) {
      // Saturate: anything this far out is overflow or underflow either way.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (i != s.size()) return shape;
  shape.ok = true;
  shape.magnitude = (int_digits > 0 ? int_digits : -leading_zeros) + exponent;
  return shape;
}

}  // namespace

std::optional<double> read_decimal(std::string_view s) {
  const DecimalShape shape = decimal_shape(s);
  if (!shape.ok) return std::nullopt;
  // from_chars takes a minus sign but no plus.
  if (s.front() == '+') s.remove_prefix(1);
  double d = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec == std::errc::result_out_of_range) {
    const double beyond = shape.magnitude > 0 ? HUGE_VAL : 0.0;
    return shape.negative ? -beyond : beyond;
  }
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return d;
}

bool begins_with_web_scheme(std::string_view s) {
  return s.starts_with("http://") || s.starts_with("https://");
}

const json::Value* field(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> json_string(const json::Value* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  const std::string_view t = text::trim_white_space(v->get_ref<const std::string&>());
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::optional<std::string> json_text(const json::Value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_string()) return json_string(v);
  if (v->is_number()) {
    // The writer would print a non-finite number as null, which is no text.
    if (v->is_number_float() && !std::isfinite(v->get<double>())) return std::nullopt;
    return json::dump(*v);
  }
  return std::nullopt;
}

std::optional<std::string> json_decoded_text(const json::Value* v) {
  auto t = json_text(v);
  if (!t) return std::nullopt;
  if (t->find('&') == std::string::npos) return t;
  return decode_entities(*t);
}

std::optional<double> json_number(const json::Value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_number()) {
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (v->is_string()) {
    // A number too large for a double is no number the page can show.
    const auto d = read_decimal(text::trim_white_space(v->get_ref<const std::string&>()));
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
  }
  return std::nullopt;
}

bool json_flag(const json::Value* v) {
  if (v == nullptr) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0.0;
  if (v->is_string()) {
    const std::string_view t = text::trim_white_space(v->get_ref<const std::string&>());
    return !(t.empty() || t == "0" || text::ascii_iequals(t, "false"));
  }
  return false;
}

std::optional<std::string> json_web_url(const json::Value* v) {
  auto t = json_text(v);
  if (!t || !begins_with_web_scheme(*t)) return std::nullopt;
  return t;
}

}  // namespace helix::model
