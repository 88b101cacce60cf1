/*
 * Turns a published snapshot into effects in a fixed order: a history record, new tray texts, then
 * an event carrying the snapshot's JSON. The history and the tray may be null and are then
 * skipped, while the event is sent regardless. A failed send is logged and goes no further, so the
 * caller gets no error from it.
 */
#include "listener/state_listener.hpp"

#include "history/history.hpp"
#include "logging/log.hpp"

namespace listener {

using helix::session::Phase;
using helix::session::Snapshot;

std::string tray_text(const Snapshot& snapshot) {
  // The phase is tested as well as the status: a status can outlive its connection, and its track
  // would otherwise still be shown as playing.
  if (!snapshot.status || snapshot.phase != Phase::connected) return "Not connected to a Viroziv";
  const auto& status = *snapshot.status;
  if (!status.track) return "Nothing playing";
  if (!status.artist) return *status.track;
  return *status.track + " \u2014 " + *status.artist;
}

std::string tray_tooltip(const std::string& text) { return "Dorvane\n" + text; }

helix::session::Listener state_listener(std::shared_ptr<history::History> history,
                                        std::shared_ptr<Tray> tray, Emit emit) {
  return [history = std::move(history), tray = std::move(tray),
          emit = std::move(emit)](const Snapshot& snapshot) {
    // A stale status still on show while reconnecting is offered too; the
    // history's repeat rule keeps it from being recorded twice.
    if (snapshot.status && history) {
      const auto& s = *snapshot.status;
      history->record({s.playing, s.track, s.artist, s.album, s.source});
    }
    const std::string text = tray_text(snapshot);
    if (tray) {
      tray->set_now_text(text);
      tray->set_tooltip(tray_tooltip(text));
      tray->now_playing(snapshot);
    }
    if (auto sent = emit(STATE_EVENT, snapshot.json_text()); !sent)
      logging::warn(logging::APP_TARGET, "Could not update the interface: " + sent.error());
  };
}

}  // namespace listener
