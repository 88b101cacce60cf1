#pragma once
// A scripted B-series library on a fake unit: artists, albums, tracks,
// playlists, presets and album covers, answered the way the unit lists them,
// with knobs for the reply's shape, unreadable entries, a page-size limit and
// a fault per command word. The unit's edits (renameID, moveID, deleteID,
// getArtFromURL, and the playlist changes newPlaylist, addIdToPlaylist,
// deletePlaylistIndex) change the library and what it is told to play
// (startPlaylist, playID) is kept, so tests read the outcome back. Its state
// sits behind a shared handle, so the unit may go on answering after the
// test's object has gone.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "kit/fake_unit.hpp"

namespace kit {

// One library entry. An id of 0 is given the next free id of its kind's
// range when added (1,000,001 for the first album, and so on).
struct LibraryEntry {
  std::uint64_t id = 0;
  std::string name{};
  std::string artist{};                 // albums and tracks: the artist's name, "" for none
  std::uint64_t album = 0;              // tracks: the album's id
  std::optional<std::uint64_t> length{};  // listed as "length" when given
  // Listed with its id alone, which no reader can show; it still takes its
  // place in listings, searches and playlists.
  bool unreadable = false;
};

struct LibraryPlaylist {
  std::uint64_t id = 0;  // 0: the next of 4,000,001…
  std::string name{};
  std::vector<std::uint64_t> tracks{};  // ids, in order; an unknown id lists unreadable
  bool lists_length = true;           // "length" in "listplaylists"
};

// One thing the unit was told to play: a playlist from one of its tracks
// ("startPlaylist"), or one item alone ("playID", playlist 0).
struct LibraryPlay {
  std::uint64_t playlist = 0;
  std::uint64_t item = 0;
  std::uint32_t output = 0;  // the "sonos" value
  bool operator==(const LibraryPlay&) const = default;
};

class FakeLibrary {
 public:
  enum class Shape : std::uint8_t {
    Array,   // a bare JSON array
    Object,  // {"total":N,"items":[…]}: the list after a number member
  };

  FakeLibrary();

  // Adds to the library; the id the entry got.
  std::uint64_t add_artist(LibraryEntry entry);
  std::uint64_t add_album(LibraryEntry entry);
  std::uint64_t add_track(LibraryEntry entry);
  std::uint64_t add_playlist(LibraryPlaylist playlist);
  // The "getPresets" list, element for element as the unit sends it.
  void set_presets(json::Value elements);
  void set_cover(std::uint64_t album, std::string bytes);
  // The picture the unit finds at a web address: "getArtFromURL" with that
  // address makes it the album's cover.
  void web_picture(std::string url, std::string bytes);

  void shape(Shape shape);
  // At most this many entries in one search page, whatever was asked.
  void page_limit(std::optional<std::size_t> limit);
  // Every request with this command word gets `reply` until cleared.
  void fault(std::string word, Reply reply);
  void clear_fault(const std::string& word);
  // "newPlaylist" is answered as done but makes nothing.
  void creates_nothing(bool on);

  // What the library holds now.
  std::vector<LibraryEntry> artists() const;
  std::vector<LibraryEntry> albums() const;
  std::vector<LibraryEntry> tracks() const;
  std::vector<LibraryPlaylist> playlists() const;
  // Slot to radio-entry id, as "setPresetFromID" stored them.
  std::map<std::uint32_t, std::uint64_t> preset_slots() const;
  // Album to the address "getArtFromURL" was last given for it; the fake
  // fetches nothing.
  std::map<std::uint64_t, std::string> cover_addresses() const;
  // What the unit was told to play, in order.
  std::vector<LibraryPlay> plays() const;

  // Fills the library from a JSON file's text (the stand-alone fake unit's
  // --library): {"artists":[…],"albums":[…],"tracks":[…],"playlists":[…],
  // "presets":[…],"shape":"array"|"object","pageLimit":N}; entries hold the
  // members of LibraryEntry ("id", "name", "artist", "album", "length",
  // "unreadable"), playlists "id", "name", "tracks" and "listsLength".
  std::expected<void, std::string> load(const json::Value& file);

  // Answers the unit's library commands from now on; `unit` must already be
  // a B-series unit.
  void install(FakeUnit& unit) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kit
