#pragma once
// The files of the standalone fake unit: the routes it is given and the log
// it writes, so the whole program can be driven against it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "json/json.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

// The JSON value a file holds; the error names the file.
std::expected<json::Value, std::string> read_json_file(const std::filesystem::path& file);

// Adds the routes of a routes file: an object from target to reply, each
// reply an object with
//   "status"   (default 200),
//   "headers"  (an object, or a list of [name, value] pairs to keep order
//              and repeats),
//   one body at most: "body" (text), "bodyFile" (a file's bytes, relative to
//              `base`) or "json" (any value, sent compact, as
//              application/json unless a Content-Type is given),
// or, for "/getGenericSettings" alone, {"genericSettings": OBJECT}: settings
// kept as a unit keeps them (a POST to "/setGenericSettings" replaces them).
// Nothing is added when the file has a fault; the error names it.
std::expected<void, std::string> add_routes(FakeUnit& unit, const json::Value& routes,
                                            const std::filesystem::path& base);

// One request as a line of the log: {"at" (`at_ms`, when it was answered),
// "method", "target", "headers" (a list of [name, value] pairs in the order
// sent), "body"}. A body that is not UTF-8 shows U+FFFD in place of its
// invalid bytes.
std::string log_line(const Request& request, std::int64_t at_ms);

}  // namespace kit
