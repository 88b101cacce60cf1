#pragma once
// Values placed into unit request paths, and the B-series time stamp.
#include <cstdint>
#include <string>
#include <string_view>

namespace helix::client {

// Percent-encodes (as %XX, upper-case hex) control bytes, the space, every
// byte from 0x7F up, and " # % & + < = > ? [ \ ] ^ ` { | }; the rest is
// copied. The slash stays, so an SD-card path keeps its separators.
std::string query_value(std::string_view text);

// Wall-clock milliseconds since the Unix epoch; 0 for a clock set before it.
std::uint64_t now_ms();

}  // namespace helix::client
