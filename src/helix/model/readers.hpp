#pragma once
// Lenient readers of values in unit replies. Units send numbers as strings,
// flags as numbers and text with HTML entities; these readers take whatever
// came and give the program's idea of it. A null pointer stands for a missing
// key.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace helix::model {

// The member `key` of `object`, or nullptr when it is missing or `object` is
// not an object.
const json::Value* field(const json::Value& object, std::string_view key);

// A JSON string, trimmed, when something is left; a number is no string here.
std::optional<std::string> json_string(const json::Value* v);
std::optional<std::string> json_text(const json::Value* v);
std::optional<std::string> json_decoded_text(const json::Value* v);
std::optional<double> json_number(const json::Value* v);
bool json_flag(const json::Value* v);
std::optional<std::string> json_web_url(const json::Value* v);

// A decimal number as units write it in strings: optional sign, digits with
// an optional fraction (either side of the point may be empty, not both),
// optional exponent, nothing around it. Hex, "inf" and "nan" are not numbers
// here, which rules out strtod and its locale-dependent decimal point. A
// number too large for a double reads as infinity and one too small as zero,
// both with its sign, so a caller can tell a huge number from no number.
std::optional<double> read_decimal(std::string_view s);

bool begins_with_web_scheme(std::string_view s);

// Decodes HTML character references in one pass.
std::string decode_entities(std::string_view text);

}  // namespace helix::model
