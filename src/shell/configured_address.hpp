#pragma once
// The unit address the environment names (HELIX_ADDRESS), read at start-up.
#include <optional>

#include "helix/model/device_addr.hpp"

namespace shell {

// Text that parses as a unit address gives it; anything else (unset, not
// UTF-8, not an address) gives none, silently: a stale variable must not
// keep the program from starting or fill its log.
std::optional<helix::model::DeviceAddr> configured_address(const char* value);

}  // namespace shell
