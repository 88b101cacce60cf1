#pragma once
// Paths on a USB drive plugged into a B-series unit, as the unit names them
// ("/usba", "/usbc" and the folders below), checked and encoded for a query.
#include <expected>
#include <string>
#include <string_view>

#include "helix/client/error.hpp"

namespace helix::client {

// Trailing slashes removed; the path must be "/usba" or "/usbc" or lie below
// one of them, without a ".." segment, CR, LF or NUL.
std::expected<std::string, HelixError> usb_path(std::string_view text);

// Each "/"-separated piece guarded for the unit's query; the slashes stay.
std::string usb_query_path(std::string_view path);

}  // namespace helix::client
