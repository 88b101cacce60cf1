/*
 * Handlers that store a flag, read back recent log lines, and claim or release the media keys.
 * Each one unpacks what it needs from the call first and answers with the first error, so a bad
 * argument changes nothing. The media keys are treated as a set: the claim succeeds only if every
 * required row is bound, while optional rows may be missing.
 */
#include "commands/app.hpp"

#include <fmt/format.h>

#include "commands/services.hpp"
#include "helix/client/error.hpp"
#include "logging/log.hpp"
#include "logging/log_tail.hpp"

namespace commands {

namespace {

void unbind_all(app::Services& services) {
  for (const auto& row : MEDIA_KEYS) (void)services.unbind(row);
}

}  // namespace

Reply app_keep_in_tray(Call& call) {
  auto close = call.close();
  if (!close) return close.error();
  auto keep = call.arg<bool>("keep");
  if (!keep) return keep.error();
  (*close)->store(*keep);
  return Reply::json(nullptr);
}

Reply app_log_tail(Call& call) {
  auto services = call.app();
  if (!services) return services.error();
  json::Value lines = json::Value::array();
  if (auto file = (*services)->log_file())
    for (auto& line : logging::log_tail(*file, LOG_TAIL_LINES)) lines.push_back(std::move(line));
  return Reply::json(std::move(lines));
}

Reply helix_media_keys(Call& call) {
  auto services = call.app();
  if (!services) return services.error();
  auto enabled = call.arg<bool>("enabled");
  if (!enabled) return enabled.error();
  auto& s = **services;
  // Releasing first lets a repeated enable start afresh, and is all the work a disable needs.
  unbind_all(s);
  if (!*enabled) return Reply::json(nullptr);
  for (const auto& row : MEDIA_KEYS) {
    auto bound = s.bind(row);
    if (bound) continue;
    if (!row.required) {
      logging::info(LOG_TARGET, fmt::format("{} is not available here: {}", row.name, bound.error()));
      continue;
    }
    // Rows bound earlier in this loop are given back, so a refusal does not leave a half-claimed
    // set.
    unbind_all(s);
    logging::warn(LOG_TARGET, fmt::format("Could not claim the media keys: {}", bound.error()));
    return failed(helix::client::HelixError::invalid(std::string(MEDIA_KEYS_REFUSED)));
  }
  return Reply::json(nullptr);
}

}  // namespace commands
