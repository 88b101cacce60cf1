/*
 * Drives an update of the program in steps that meet in shared state. A check asks the feed and
 * puts what it finds in the pending slot; an install takes it from there, leaves a note in the
 * data folder and, on success, restarts the program. The stalled query reads that note and answers
 * the version that didn't take. So a check has to come before an install, and the note carries the
 * attempt across the restart.
 */
#include "commands/updates.hpp"

#include <fmt/format.h>

#include "commands/services.hpp"
#include "logging/log.hpp"
#include "outside/http.hpp"
#include "updates/feed.hpp"
#include "updates/note.hpp"
#include "updates/pending.hpp"
#include "updates/updater.hpp"

namespace commands {

namespace {

using updates::UpdateError;

// Settings given in the context win over those of the build, and a copy is returned, so callers
// can hold it across a co_await.
updates::Settings settings_of(const Call& call) {
  const auto& given = call.context().updates;
  return given ? *given : updates::Settings::of_build();
}

// The data folder, or none when the desktop could not name one.
std::optional<std::filesystem::path> data_folder(const app::Services& services) {
  auto folder = services.data_folder();
  if (folder.empty()) return std::nullopt;
  return folder;
}

Reply rejected(UpdateError error, std::string_view detail = {}) {
  return Reply::reject_text(updates::message_of(error, detail));
}

std::expected<updates::Updater, std::string> updater_of(const Call& call, const updates::Settings& settings) {
  const auto& http = call.context().outside;
  if (!http) return std::unexpected(std::string("the web client is not running"));
  return updates::Updater::make(settings, *http);
}

}  // namespace

boost::asio::awaitable<Reply> app_check_update(Call& call) {
  auto services = call.app();
  if (!services) co_return services.error();
  auto pending = call.pending();
  if (!pending) co_return pending.error();
  const auto settings = settings_of(call);
  auto feed = updates::endpoint(settings.feed);
  if (!feed) co_return rejected(UpdateError::NotConfigured);
  const std::string version = (*services)->version();
  const auto url = updates::check_url(*feed, updates::is_own(data_folder(**services)), version);
  auto updater = updater_of(call, settings);
  if (!updater) co_return rejected(UpdateError::Updater, updater.error());
  auto found = co_await updater->check(std::string(url.buffer()), version);
  if (!found) co_return rejected(UpdateError::Updater, found.error());
  // Built before the result is moved into the pending slot on the next line. Finding nothing is
  // passed to the slot too, so an earlier check's update isn't left standing.
  json::Value reply = *found ? updates::available_json(**found) : json::Value(nullptr);
  (*pending)->replace(std::move(*found));
  co_return Reply::json(std::move(reply));
}

boost::asio::awaitable<Reply> app_install_update(Call& call) {
  auto services = call.app();
  if (!services) co_return services.error();
  auto pending = call.pending();
  if (!pending) co_return pending.error();
  auto update = (*pending)->take();
  if (!update) co_return rejected(UpdateError::NothingPending);
  auto& s = **services;
  logging::info(UPDATES_TARGET, fmt::format("Installing Dorvane {}.", update->version));
  std::optional<std::filesystem::path> note;
  if (auto folder = data_folder(s)) {
    note = *folder / updates::NOTE_FILE;
    // Written before the install because a successful one ends in a restart; a note that can't be
    // written costs only a warning and the install goes on.
    if (auto written = updates::write_note(*folder, s.version(), update->version); !written)
      logging::warn(UPDATES_TARGET, fmt::format("Could not note the update being installed: {}", written.error()));
  }
  const auto settings = settings_of(call);
  auto updater = updater_of(call, settings);
  // Not a conditional expression: g++ 12 loses the result of a co_await in one.
  updates::Outcome installed = std::unexpected(updater ? std::string() : updater.error());
  // Without an updater, installed keeps that error, so this case runs through the same logging and
  // note removal as a failed install.
  if (updater) installed = co_await updater->install(*update, s.executable());
  if (installed) {
    s.restart();
    co_return Reply::json(nullptr);
  }
  logging::error(UPDATES_TARGET,
                 fmt::format("Installing Dorvane {} failed: {}", update->version, installed.error()));
  // The failure is reported right here, so the note has to go; left behind, it could make
  // app_update_stalled report the same attempt again.
  if (note) {
    std::error_code ignored;
    std::filesystem::remove(*note, ignored);
  }
  co_return rejected(UpdateError::Updater, installed.error());
}

Reply app_update_stalled(Call& call) {
  auto services = call.app();
  if (!services) return services.error();
  auto folder = data_folder(**services);
  if (!folder) return Reply::json(nullptr);
  const auto file = *folder / updates::NOTE_FILE;
  auto text = updates::read_note(file);
  if (!text) return Reply::json(nullptr);
  std::error_code ignored;
  // Removed before it is judged, so whatever the verdict, a later call normally finds no note and
  // answers null.
  std::filesystem::remove(file, ignored);
  const std::string running = (*services)->version();
  auto verdict = updates::judge_note(*text, running);
  switch (verdict.kind) {
    case updates::NoteVerdict::Kind::Malformed:
      return Reply::json(nullptr);
    case updates::NoteVerdict::Kind::NotTaken:
      logging::warn(UPDATES_TARGET,
                    fmt::format("The update to Dorvane {} didn't install: this is still {}.", verdict.version, running));
      return Reply::json(verdict.version);
    case updates::NoteVerdict::Kind::Updated:
      break;
  }
  logging::info(UPDATES_TARGET, fmt::format("Updated to Dorvane {}.", running));
  return Reply::json(nullptr);
}

// Uses the same test that makes app_check_update reject with NotConfigured, and needs no web
// client for it.
Reply app_updates_enabled(Call& call) {
  return Reply::json(updates::endpoint(settings_of(call).feed).has_value());
}

}  // namespace commands
