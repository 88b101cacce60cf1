/*
 * Fetches a unit's settings object and holds the two steps for changing it: working out the number
 * to store, and writing it into the object. Those two steps work on memory alone; only the fetch
 * talks to the unit, through the client's gated request.
 */
#include "helix/client/generic_settings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <boost/asio/use_awaitable.hpp>

#include "helix/client/helix_client.hpp"
#include "helix/client/reply.hpp"

namespace helix::client {

std::expected<std::int64_t, HelixError> stored_setting_value(const model::Setting& setting,
                                                             double value) {
  // Checked before the clamp, which would turn an infinity into a bound and let NaN through.
  if (!std::isfinite(value)) return std::unexpected(HelixError::invalid(setting.label + " must be a number."));
  constexpr double LOWEST = std::numeric_limits<double>::lowest();
  constexpr double HIGHEST = std::numeric_limits<double>::max();
  const double lo = setting.min.value_or(LOWEST);
  const double hi = setting.max.value_or(HIGHEST);
  // std::clamp is undefined when its low bound exceeds its high one, hence the ordering: min 10,
  // max 0 and value 12.5 give 10.
  const double clamped = std::clamp(value, std::min(lo, hi), std::max(lo, hi));
  // With a bound missing, the double can lie far outside the 64-bit range, where a plain cast
  // would be undefined. Halves go outwards: -2.5 becomes -3.
  return json::saturate_i64(std::round(clamped));
}

void set_setting_value(json::Value& settings, std::string_view key, std::int64_t value) {
  const auto member = settings.find(std::string(key));
  // An absent key or a member that is no object leaves the settings as they were, and the caller
  // is not told.
  if (member == settings.end() || !member->is_object()) return;
  (*member)["value"] = value;
}

boost::asio::awaitable<std::expected<json::Value, HelixError>> HelixClient::generic_settings(
    model::DeviceAddr addr) {
  auto reply = co_await request(addr, "getGenericSettings", std::nullopt, settings_.command_timeout,
                                REPLY_CAP, Retry::OnNoAnswer);
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  auto value = parse_json(*reply);
  if (!value) co_return std::unexpected(std::move(value.error()));
  if (!value->is_object()) co_return std::unexpected(HelixError::bad_reply());
  co_return std::move(*value);
}

}  // namespace helix::client
