/*
 * Maps each command name the page can send to the function that carries it out, along with where
 * it runs and whether the session is woken afterwards. A caller looks a name up with find_command
 * and gives the entry to run_entry to carry out. Four short commands on the session and the
 * history are written here; the rest come from the included headers. The table is constant, so the
 * only state that changes is the flag noting that the interface came up.
 */
#include "commands/table.hpp"

#include <array>
#include <atomic>

#include "commands/app.hpp"
#include "commands/b_series_edits.hpp"
#include "commands/b_series_library.hpp"
#include "commands/b_series_playback.hpp"
#include "commands/disc_lookup.hpp"
#include "commands/b_series_playlists.hpp"
#include "commands/downloads.hpp"
#include "commands/helix_playback.hpp"
#include "commands/helix_settings.hpp"
#include "commands/rip.hpp"
#include "commands/unit_info.hpp"
#include "commands/updates.hpp"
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

// Passes on the session's JSON text as it is, which avoids building the whole snapshot as a value
// just to write it out again.
Reply helix_snapshot(Call& call) {
  auto session = call.session();
  if (!session) return session.error();
  // exchange sets the flag and returns its earlier value in one step, so of several calls at once
  // only one sees false and logs. A call without a session has returned by now and leaves the flag
  // unset.
  if (!interface_up.exchange(true)) logging::info(LOG_TARGET, "The interface is up.");
  return Reply::json_text((*session)->snapshot_text());
}

Reply helix_rescan(Call& call) {
  auto session = call.session();
  if (!session) return session.error();
  (*session)->rescan();
  // Null says only that the rescan was asked for; what it finds is not part of this reply.
  return Reply::json(nullptr);
}

// Needs the history alone, so it can answer without a session. A limit that cannot be read ends
// the call, while one left out is handed on for history_reply to deal with.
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

// The builders keep the rule that an entry has exactly one body: inline and sync commands fill the
// first pointer, tasks the second, and the other stays null. A body of the wrong kind does not
// compile, as the function types differ.
constexpr CommandEntry inline_command(std::string_view name, Reply (*body)(Call&)) {
  return {name, Runs::Inline, false, body, nullptr};
}
// Differs from inline_command only in the Runs tag, so the compiler cannot tell when the two are
// mixed up.
constexpr CommandEntry sync_command(std::string_view name, Reply (*body)(Call&)) {
  return {name, Runs::Sync, false, body, nullptr};
}
// Calling such a body only creates the coroutine; its work starts when the awaitable is awaited or
// spawned.
constexpr CommandEntry task_command(std::string_view name,
                                    boost::asio::awaitable<Reply> (*body)(Call&)) {
  return {name, Runs::Task, false, nullptr, body};
}
// A task that, once it was given the connected unit, wakes the session after
// its work so the page sees the result within moments.
constexpr CommandEntry waking_task(std::string_view name,
                                   boost::asio::awaitable<Reply> (*body)(Call&)) {
  // The one builder that sets the wake flag. helix_play_track uses it, while helix_tracks, which
  // only reads a list, does not.
  return {name, Runs::Task, true, nullptr, body};
}

// The array takes its size from the rows, so a new command needs a row and no count. Names must
// differ, since the lookup stops at the first match and a later duplicate would never run. The
// entries last as long as the program, as run_entry requires.
const auto table = std::to_array<CommandEntry>({
    inline_command("helix_snapshot", helix_snapshot),
    inline_command("helix_rescan", helix_rescan),
    task_command("helix_connect", helix_connect),
    task_command("helix_hello", helix_hello),
    waking_task("helix_press", helix_press),
    waking_task("helix_set_volume", helix_set_volume),
    waking_task("helix_set_snippet", helix_set_snippet),
    waking_task("helix_pick_zone", helix_pick_zone),
    task_command("helix_settings", helix_settings),
    task_command("helix_set_setting", helix_set_setting),
    task_command("helix_tracks", helix_tracks),
    waking_task("helix_play_track", helix_play_track),
    task_command("helix_files", helix_files),
    waking_task("helix_play_file", helix_play_file),
    task_command("helix_art", helix_art),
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
    waking_task("viroziv_seek", viroziv_seek),
    waking_task("viroziv_set_shuffle", viroziv_set_shuffle),
    waking_task("viroziv_play_item", viroziv_play_item),
    waking_task("viroziv_queue", viroziv_queue),
    waking_task("viroziv_play_cd", viroziv_play_cd),
    task_command("viroziv_search", viroziv_search),
    task_command("viroziv_artist_albums", viroziv_artist_albums),
    task_command("viroziv_album_tracks", viroziv_album_tracks),
    task_command("viroziv_presets", viroziv_presets),
    task_command("viroziv_save_preset", viroziv_save_preset),
    task_command("viroziv_album_art", viroziv_album_art),
    task_command("viroziv_set_album_art", viroziv_set_album_art),
    task_command("viroziv_rename", viroziv_rename),
    task_command("viroziv_move_album", viroziv_move_album),
    task_command("viroziv_delete_item", viroziv_delete_item),
    task_command("viroziv_playlists", viroziv_playlists),
    task_command("viroziv_playlist_tracks", viroziv_playlist_tracks),
    task_command("viroziv_new_playlist", viroziv_new_playlist),
    task_command("viroziv_add_to_playlist", viroziv_add_to_playlist),
    task_command("viroziv_remove_from_playlist", viroziv_remove_from_playlist),
    task_command("viroziv_play_playlist_from", viroziv_play_playlist_from),
    task_command("viroziv_delete_playlist", viroziv_delete_playlist),
    sync_command("helix_history", helix_history),
    sync_command("helix_clear_history", helix_clear_history),
    sync_command("app_keep_in_tray", app_keep_in_tray),
    sync_command("app_log_tail", app_log_tail),
    sync_command("helix_media_keys", helix_media_keys),
    task_command("web_image", web_image),
    task_command("app_check_update", app_check_update),
    task_command("app_install_update", app_install_update),
    sync_command("app_update_stalled", app_update_stalled),
    sync_command("app_updates_enabled", app_updates_enabled),
    task_command("helix_choose_folder", helix_choose_folder),
    task_command("helix_choose_file", helix_choose_file),
    task_command("helix_download", helix_download),
});

}  // namespace

// Both ends of the length range are in use: "web_image" has 9 characters and
// "viroziv_remove_from_playlist" has 28. A row with a shorter or longer name would not be found
// until the limits are widened.
const CommandEntry* find_command(std::string_view name) {
  // Every command name is 9 to 28 characters long.
  if (name.size() < 9 || name.size() > 28) return nullptr;
  for (const auto& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  // The views point at string literals and stay valid after the vector is gone; their order is the
  // table's.
  for (const auto& entry : table) names.push_back(entry.name);
  return names;
}

}  // namespace commands
