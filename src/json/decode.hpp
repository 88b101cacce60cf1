#pragma once
// Strict decoding of one JSON value into a typed argument. A failure is the
// reason as text, in the words the command bridge reports. Choice and record
// types add their own overload `decode_value(const json::Value&, T&)` beside
// the type, found by argument-dependent lookup.
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/json.hpp"

namespace json {

// How the reader names what it found, for fault descriptions.
std::string describe(const Value& v);

std::optional<std::string> decode_value(const Value& v, std::string& out);
std::optional<std::string> decode_value(const Value& v, bool& out);
std::optional<std::string> decode_value(const Value& v, double& out);
std::optional<std::string> decode_value(const Value& v, Value& out);

template <std::integral Int>
  requires(!std::same_as<Int, bool>)
std::optional<std::string> decode_value(const Value& v, Int& out) {
  constexpr bool is_signed = std::is_signed_v<Int>;
  const std::string expected = std::string(is_signed ? "i" : "u") + std::to_string(sizeof(Int) * 8);
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
      return "invalid value: integer `" + std::to_string(n) + "`, expected " + expected;
    out = static_cast<Int>(n);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
        (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())))
      return "invalid value: integer `" + std::to_string(n) + "`, expected " + expected;
    out = static_cast<Int>(n);
    return std::nullopt;
  }
  return "invalid type: " + describe(v) + ", expected " + expected;
}

// A choice written as one of `words`: its index, or the reason it is none.
// `what` names the choice in the type fault ("a key word").
std::optional<std::string> decode_word(const Value& v, std::span<const std::string_view> words,
                                       std::string_view what, std::size_t& index);

}  // namespace json
