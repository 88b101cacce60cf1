#pragma once
// A Helix's generic settings: the rule by which a requested value becomes the
// whole number a setting stores, and the change of one member of the object
// the unit gave, everything else left as it came.
#include <cstdint>
#include <expected>
#include <string_view>

#include "helix/client/error.hpp"
#include "helix/model/listings.hpp"
#include "json/json.hpp"

namespace helix::client {

// `value` clamped into the setting's range (either bound open when missing; a
// range given upside down is taken the right way up), then rounded to the
// nearest whole number, halves away from zero. The step plays no part. A
// value that is not finite is Invalid, naming the setting's label.
std::expected<std::int64_t, HelixError> stored_setting_value(const model::Setting& setting,
                                                             double value);

// Sets "value" of the member `key` to `value`, as a JSON integer; the member
// keeps its place. The member must be an object of `settings`.
void set_setting_value(json::Value& settings, std::string_view key, std::int64_t value);

}  // namespace helix::client
