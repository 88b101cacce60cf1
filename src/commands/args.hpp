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

#include "json/decode.hpp"

namespace commands {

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
    using json::decode_value;
    T out{};
    if (auto reason = decode_value(*v, out)) return std::unexpected(invalid_args(key, command_, *reason));
    return out;
  }

  template <typename T>
  std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
    const json::Value* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    using json::decode_value;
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
