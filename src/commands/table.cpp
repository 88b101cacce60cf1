#include "commands/table.hpp"

#include <array>
#include <atomic>

#include "commands/disc_lookup.hpp"
#include "commands/helix_playback.hpp"
#include "commands/rip.hpp"
#include "commands/unit_info.hpp"
#include "commands/radio.hpp"
#include "commands/web_image.hpp"
#include "helix/session/session.hpp"
#include "history/history.hpp"
#include "logging/log.hpp"

namespace commands {

namespace {

// Set by the first helix_snapshot; the page asks for the snapshot once at
// start, so this marks the moment the interface came up.
std::atomic<bool> interface_up{false};

Reply helix_snapshot(Call& call) {
  auto session = call.session();
  if (!session) return session.error();
  if (!interface_up.exchange(true)) logging::info(LOG_TARGET, "The interface is up.");
  return Reply::json((*session)->snapshot().to_json());
}

Reply helix_rescan(Call& call) {
  auto session = call.session();
  if (!session) return session.error();
  (*session)->rescan();
  return Reply::json(nullptr);
}

Reply helix_history(Call& call) {
  auto history = call.history();
  if (!history) return history.error();
  auto limit = call.optional_arg<std::uint64_t>("limit");
  if (!limit) return limit.error();
  return Reply::json(history::history_reply(**history, *limit));
}

Reply helix_clear_history(Call& call) {
  auto history = call.history();
  if (!history) return history.error();
  return Reply::json(history::clear_history(**history));
}

constexpr CommandEntry inline_command(std::string_view name, Reply (*body)(Call&)) {
  return {name, Runs::Inline, false, body, nullptr};
}
constexpr CommandEntry sync_command(std::string_view name, Reply (*body)(Call&)) {
  return {name, Runs::Sync, false, body, nullptr};
}
constexpr CommandEntry task_command(std::string_view name,
                                    boost::asio::awaitable<Reply> (*body)(Call&)) {
  return {name, Runs::Task, false, nullptr, body};
}
// A task that, once it was given the connected unit, wakes the session after
// its work so the page sees the result within moments.
constexpr CommandEntry waking_task(std::string_view name,
                                   boost::asio::awaitable<Reply> (*body)(Call&)) {
  return {name, Runs::Task, true, nullptr, body};
}

const auto table = std::to_array<CommandEntry>({
    inline_command("helix_snapshot", helix_snapshot),
    inline_command("helix_rescan", helix_rescan),
    task_command("helix_connect", helix_connect),
    task_command("helix_hello", helix_hello),
    waking_task("helix_press", helix_press),
    waking_task("helix_set_volume", helix_set_volume),
    waking_task("helix_set_snippet", helix_set_snippet),
    waking_task("helix_pick_zone", helix_pick_zone),
    waking_task("viroziv_rip", viroziv_rip),
    task_command("viroziv_cd_matches", viroziv_cd_matches),
    task_command("viroziv_disc_lookup", viroziv_disc_lookup),
    task_command("viroziv_unit_info", viroziv_unit_info),
    task_command("viroziv_unit_log", viroziv_unit_log),
    task_command("viroziv_usb_folder", viroziv_usb_folder),
    task_command("viroziv_usb_import", viroziv_usb_import),
    task_command("viroziv_rescan_disk", viroziv_rescan_disk),
    waking_task("helix_radio_top", helix_radio_top),
    waking_task("helix_radio_back", helix_radio_back),
    waking_task("helix_radio_open", helix_radio_open),
    waking_task("helix_radio_play_listed", helix_radio_play_listed),
    task_command("helix_radio_search", helix_radio_search),
    waking_task("helix_radio_act", helix_radio_act),
    sync_command("helix_history", helix_history),
    sync_command("helix_clear_history", helix_clear_history),
    task_command("web_image", web_image),
});

}  // namespace

const CommandEntry* find_command(std::string_view name) {
  // Every command name is 9 to 28 characters long.
  if (name.size() < 9 || name.size() > 28) return nullptr;
  for (const auto& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const auto& entry : table) names.push_back(entry.name);
  return names;
}

}  // namespace commands
