#pragma once
// The one JSON layer of the core. Objects keep the key order of the text they
// came from and the order in which records write them.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace json {

using Value = nlohmann::ordered_json;

// Deep enough for every reply a unit sends; shallow enough that a hostile
// reply cannot exhaust the stack of the recursive parser and destructor.
inline constexpr std::size_t DEFAULT_DEPTH = 128;

// Parses the whole text as one JSON value; white space around it is allowed,
// anything else after it is an error. Fails on invalid UTF-8 (callers that
// want leniency decode first) and on nesting deeper than max_depth.
std::expected<Value, std::string> parse(std::string_view text,
                                        std::size_t max_depth = DEFAULT_DEPTH);

// True when the text is an object naming one key twice at its top level.
// The parser keeps the last of two equal keys; files whose meaning would be
// ambiguous use this to refuse them.
bool repeats_top_level_key(std::string_view text);

// Compact form; numbers in their shortest form that reads back, non-finite
// numbers as null, invalid UTF-8 in strings replaced by U+FFFD.
std::string dump(const Value& v);
// Indented by two spaces, otherwise as dump.
std::string dump_pretty(const Value& v);

// Saturating conversions of a JSON number (or any double) to integers, so a
// unit sending 1e30 or -1e30 gets the nearest representable value rather than
// undefined behaviour. NaN gives 0.
std::int64_t saturate_i64(double d);
std::uint64_t saturate_u64(double d);
std::uint32_t saturate_u32(double d);
std::int32_t saturate_i32(double d);

}  // namespace json
