/*
 * Reduces a null pointer and a failed parse to the same empty result.
 */
#include "shell/configured_address.hpp"

namespace shell {

std::optional<helix::model::DeviceAddr> configured_address(const char* value) {
  // Null means unset; an empty string still goes to the parser.
  if (value == nullptr) return std::nullopt;
  auto parsed = helix::model::DeviceAddr::parse(value);
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace shell
