#pragma once
// The unit's own debug log ("getWebDebug"), shown line by line in the device
// report.
#include <string>
#include <vector>

#include "json/json.hpp"

namespace helix::b_series {

// One line per element of the array: a string as it stands, anything else
// as compact JSON. Trailing white space goes (leading indentation stays),
// and so do lines left empty. Nothing when the value is not an array.
std::vector<std::string> debug_lines_from_json(const json::Value& elements);

}  // namespace helix::b_series
