#pragma once
// Strict decoding of a command's arguments from the page's JSON object. Keys
// are camelCase; keys a command does not ask for are ignored; an optional
// argument may be missing or null. A failure is the bridge's own bare-text
// rejection, so nothing of the command runs.
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/json.hpp"

namespace commands {

// The reason a JSON value does not decode into T, or nothing when it does.
// Choice and record types add their own overload `decode_value(const
// json::Value&, T&)` next to the type, found by argument-dependent lookup.
std::optional<std::string> decode_value(const json::Value& v, std::string& out);
std::optional<std::string> decode_value(const json::Value& v, bool& out);
std::optional<std::string> decode_value(const json::Value& v, double& out);
std::optional<std::string> decode_value(const json::Value& v, json::Value& out);

// How the reader names what it found, for fault descriptions.
std::string describe(const json::Value& v);

template <std::integral Int>
  requires(!std::same_as<Int, bool>)
std::optional<std::string> decode_value(const json::Value& v, Int& out) {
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

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

class Args {
 public:
  Args(std::string_view command, const json::Value& object) : command_(command), object_(object) {}

  template <typename T>
  std::expected<T, std::string> required(std::string_view key) const {
    const json::Value* v = find(key);
    if (v == nullptr || v->is_null())
      return std::unexpected(invalid_args(
          key, command_, "command " + std::string(command_) + " missing required key " + std::string(key)));
    T out{};
    if (auto reason = decode_value(*v, out)) return std::unexpected(invalid_args(key, command_, *reason));
    return out;
  }

  template <typename T>
  std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
    const json::Value* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    T out{};
    if (auto reason = decode_value(*v, out)) return std::unexpected(invalid_args(key, command_, *reason));
    return std::optional<T>(std::move(out));
  }

  std::string_view command() const { return command_; }

 private:
  const json::Value* find(std::string_view key) const;
  std::string_view command_;
  const json::Value& object_;
};

}  // namespace commands
