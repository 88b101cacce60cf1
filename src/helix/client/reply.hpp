#pragma once
// Reading a unit's reply bytes as JSON.
#include <expected>
#include <string_view>

#include "helix/client/error.hpp"
#include "json/json.hpp"

namespace helix::client {

// Unit texts may hold bytes that are not UTF-8 inside otherwise good JSON, so
// each invalid sequence becomes U+FFFD first; then the whole text must be one
// JSON value (white space around it allowed). Anything else is BadReply.
std::expected<json::Value, HelixError> parse_json(std::string_view bytes);

// The same for the listings, whose reply must be a JSON array.
std::expected<json::Value, HelixError> parse_json_array(std::string_view bytes);

}  // namespace helix::client
