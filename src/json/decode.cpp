/*
 * Turns one JSON value into a typed argument: an empty result means success, and text is the
 * reason for the failure. The overloads that can fail check the type before they write, so a
 * refused value leaves the caller's target as it was. Their type faults share one description of
 * the value found.
 */
#include "json/decode.hpp"

namespace json {

// Scalars are shown with their content, so 5 gives integer `5`, while arrays and objects give only
// their kind, which keeps nested data out of the message.
std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "integer `" + dump(v) + "`";
    case Value::value_t::number_float: return "floating point `" + dump(v) + "`";
    case Value::value_t::string: return "string " + dump(v);
    case Value::value_t::array: return "sequence";
    case Value::value_t::object: return "map";
    default: return "value";
  }
}

std::optional<std::string> decode_value(const Value& v, std::string& out) {
  if (!v.is_string()) return "invalid type: " + describe(v) + ", expected a string";
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> decode_value(const Value& v, bool& out) {
  if (!v.is_boolean()) return "invalid type: " + describe(v) + ", expected a boolean";
  out = v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> decode_value(const Value& v, double& out) {
  // Integers pass too, so 3 arrives as 3.0; beyond 2^53 the conversion may round.
  if (!v.is_number()) return "invalid type: " + describe(v) + ", expected f64";
  out = v.get<double>();
  return std::nullopt;
}

std::optional<std::string> decode_value(const Value& v, Value& out) {
  out = v;
  return std::nullopt;
}

std::optional<std::string> decode_word(const Value& v, std::span<const std::string_view> words,
                                       std::string_view what, std::size_t& index) {
  if (!v.is_string()) return "invalid type: " + describe(v) + ", expected " + std::string(what);
  const auto& word = v.get_ref<const std::string&>();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) {
      index = i;
      return std::nullopt;
    }
  }
  // No word matched exactly, case included. With the words a and b, "x" gives: unknown variant
  // "x", expected one of `a`, `b`.
  std::string reason = "unknown variant " + dump(v) + ", expected one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) reason += ", ";
    reason += '`';
    reason += words[i];
    reason += '`';
  }
  return reason;
}

}  // namespace json
