/*
 * Keeps a music library in memory and answers the commands that search, list, edit and play it.
 * Tests fill it through the add and set methods or from a JSON file with load, and install hooks
 * it to a fake unit. From then on each request is parsed, and State::answer tries the scripted
 * faults, then the edits, then the listings. Tests and the unit share one State behind one mutex:
 * the public methods and the installed handler take the lock, and State's own methods rely on it
 * being held.
 */
#include "kit/fake_library.hpp"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <utility>

#include "kit/b_series_query.hpp"
#include "text/unicode.hpp"

namespace kit {

namespace {

// The millions of an id tell its kind: 1,000,005 / 1,000,000 is 1, an album. Ids must stay inside
// their kind's million, or commands will look in the wrong list.
constexpr std::uint64_t ALBUMS = 1'000'000;
constexpr std::uint64_t TRACKS = 2'000'000;
constexpr std::uint64_t ARTISTS = 3'000'000;
constexpr std::uint64_t PLAYLISTS = 4'000'000;

// Accepts plain decimal digits only. Missing or empty text, a sign, a blank, anything after the
// digits ("12a") and a value beyond 64 bits all give none.
std::optional<std::uint64_t> number(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

// One above the highest id held, and at least base + 1: albums 1,000,001 and 1,000,004 lead to
// 1,000,005. Gaps are not filled.
template <typename T>
std::uint64_t next_id(const std::vector<T>& held, std::uint64_t base) {
  std::uint64_t id = base;
  for (const auto& e : held) id = std::max(id, e.id);
  return id + 1;
}

// The pointer leads into the vector, so it is good only until the vector is changed.
const LibraryEntry* find(const std::vector<LibraryEntry>& entries, std::uint64_t id) {
  for (const auto& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

// The search text must already be in lower case. An empty one matches every entry, and letters
// outside ASCII match only in the same case.
bool matches(const LibraryEntry& e, const std::string& lowered) {
  return lowered.empty() || text::ascii_lower(e.name).find(lowered) != std::string::npos;
}

}  // namespace

// The methods take no lock themselves: they call one another, and the mutex is not recursive.
// Whoever calls in must hold it.
struct FakeLibrary::State {
  mutable std::mutex mutex;
  std::vector<LibraryEntry> artists, albums, tracks;
  std::vector<LibraryPlaylist> playlists;
  json::Value presets = json::Value::array();
  // Picture bytes by album id. getArtFromURL fills this from web_pictures, which holds what each
  // address would deliver.
  std::map<std::uint64_t, std::string> covers;
  std::map<std::uint32_t, std::uint64_t> preset_slots;
  std::map<std::uint64_t, std::string> cover_addresses;
  std::map<std::string, std::string> web_pictures;
  Shape shape = Shape::Array;
  std::optional<std::size_t> page_limit;
  // Replies by command word that come before all else, so a faulted command changes nothing in the
  // library.
  std::map<std::string, Reply> faults;
  bool creates_nothing = false;
  std::vector<LibraryPlay> plays;

  // Each entry as the unit lists it: its name under its kind's key.
  json::Value listed(const LibraryEntry& e, std::string_view name_key) const {
    json::Value v = json::Value::object();
    v["id"] = e.id;
    // An unreadable entry shows nothing but its id.
    if (e.unreadable) return v;
    v[std::string(name_key)] = e.name;
    if (!e.artist.empty()) v["artist"] = e.artist;
    // Album 0 means none. An id with no album behind it just leaves the "album" key out.
    if (e.album != 0)
      if (const auto* album = find(albums, e.album)) v["album"] = album->name;
    if (e.length) v["length"] = *e.length;
    return v;
  }
  // A playlist may hold ids of tracks that are no longer in the library. Such a one is listed as a
  // bare id rather than skipped, which keeps the positions of the others.
  json::Value listed_track(std::uint64_t id) const {
    if (const auto* track = find(tracks, id)) return listed(*track, "track");
    json::Value v = json::Value::object();
    v["id"] = id;
    return v;
  }
  json::Value listed(const LibraryPlaylist& p) const {
    json::Value v = json::Value::object();
    v["id"] = p.id;
    v["name"] = p.name;
    if (p.lists_length) v["length"] = p.tracks.size();
    return v;
  }

  // The total is passed separately because a search page may hold fewer items than were found.
  // Only the object shape can report it; the array shape drops it.
  Reply list(json::Value items, std::size_t total) const {
    if (shape == Shape::Array) return Reply::json(items);
    json::Value wrapped = json::Value::object();
    wrapped["total"] = total;
    wrapped["items"] = std::move(items);
    return Reply::json(wrapped);
  }
  Reply list(json::Value items) const {
    const std::size_t total = items.size();
    return list(std::move(items), total);
  }

  // Matches are gathered as artists, then albums, then tracks, and the page is cut from that
  // joined list. With 5 matches, offset 3 and count 10, the page has 2 items and the total is 5.
  Reply search(const BSeriesQuery& q) const {
    const std::string lowered = text::ascii_lower(q.value("string").value_or(""));
    json::Value found = json::Value::array();
    const auto take = [&](const char* flag, const std::vector<LibraryEntry>& entries,
                          std::string_view key) {
      if (q.value(flag) != "Y") return;
      for (const auto& e : entries)
        if (matches(e, lowered)) found.push_back(listed(e, key));
    };
    take("artists", artists, "artist");
    take("albums", albums, "album");
    take("tracks", tracks, "track");
    const std::size_t offset = number(q.value("offset")).value_or(0);
    // A missing or unreadable count gives an empty page, though the total is still reported in the
    // object shape.
    std::size_t count = number(q.value("count")).value_or(0);
    if (page_limit) count = std::min(count, *page_limit);
    json::Value page = json::Value::array();
    // i starts at offset, so i - offset cannot wrap below zero; an offset past the end makes the
    // loop stop at once.
    for (std::size_t i = offset; i < found.size() && i - offset < count; ++i) page.push_back(found[i]);
    return list(std::move(page), found.size());
  }

  // The entries of the kind an id names; none for playlists and the rest.
  std::vector<LibraryEntry>* entries_of(std::uint64_t id) {
    switch (id / 1'000'000) {
      case ALBUMS / 1'000'000: return &albums;
      case TRACKS / 1'000'000: return &tracks;
      case ARTISTS / 1'000'000: return &artists;
      default: return nullptr;
    }
  }
  LibraryEntry* entry(std::uint64_t id) {
    auto* held = entries_of(id);
    if (held == nullptr) return nullptr;
    for (auto& e : *held)
      if (e.id == id) return &e;
    return nullptr;
  }
  LibraryPlaylist* playlist(std::uint64_t id) {
    for (auto& p : playlists)
      if (p.id == id) return &p;
    return nullptr;
  }

  static Reply changed() { return Reply::json(json::Value::object()); }

  // The playlist the unit numbers `number`, counting from 0.
  LibraryPlaylist* numbered(const std::optional<std::uint64_t>& number) {
    // Number 2 means the playlist with id 4,000,002. The bound refuses full ids passed by mistake
    // and keeps the sum from overflowing.
    return number && *number < PLAYLISTS ? playlist(PLAYLISTS + *number) : nullptr;
  }
  // What adding `id` puts in a playlist: a track, or an album's tracks.
  std::vector<std::uint64_t> added(std::uint64_t id) const {
    std::vector<std::uint64_t> ids;
    if (id / 1'000'000 == TRACKS / 1'000'000 && find(tracks, id)) ids.push_back(id);
    if (id / 1'000'000 == ALBUMS / 1'000'000)
      for (const auto& t : tracks)
        if (t.album == id) ids.push_back(t.id);
    return ids;
  }

  // Positions are indexes in the playlist as the unit lists it, unreadable
  // entries counted; one past the end appends.
  std::optional<Reply> playlist_change(const std::string& word, const BSeriesQuery& q) {
    const auto id = number(q.value("id"));
    if (word == "newPlaylist") {
      const auto name = q.value("name");
      if (!name) return Reply::status_only(400);
      // Names are not compared, so a second playlist of the same name gets its own id. With
      // creates_nothing set, the reply still reports success though no playlist appears.
      if (!creates_nothing) playlists.push_back({.id = next_id(playlists, PLAYLISTS), .name = *name});
      return changed();
    }
    if (word == "addIdToPlaylist") {
      auto* p = numbered(number(q.value("playlist")));
      const auto index = number(q.value("index"));
      if (!id || !index) return Reply::status_only(400);
      if (p == nullptr) return Reply::status_only(404);
      const auto ids = added(*id);
      if (ids.empty() || *index > p->tracks.size()) return Reply::status_only(400);
      // An album goes in as one block: adding tracks x and y at index 1 of [a, b] gives [a, x, y,
      // b].
      p->tracks.insert(p->tracks.begin() + static_cast<std::ptrdiff_t>(*index), ids.begin(), ids.end());
      return changed();
    }
    if (word == "deletePlaylistIndex") {
      auto* p = numbered(number(q.value("playlist")));
      const auto index = number(q.value("index"));
      if (!index) return Reply::status_only(400);
      if (p == nullptr) return Reply::status_only(404);
      // Here the index must name an existing entry, so the length itself is refused, while
      // addIdToPlaylist accepts it as the end.
      if (*index >= p->tracks.size()) return Reply::status_only(400);
      p->tracks.erase(p->tracks.begin() + static_cast<std::ptrdiff_t>(*index));
      return changed();
    }
    const auto output = number(q.value("sonos"));
    if (word == "startPlaylist") {
      const auto list = number(q.value("playlist"));
      if (!list || !id || !output || *output > UINT32_MAX) return Reply::status_only(400);
      // The list is looked up by its full id here, not by the short number that addIdToPlaylist
      // and deletePlaylistIndex take. The track id is recorded without checking that it is in the
      // list.
      if (playlist(*list) == nullptr) return Reply::status_only(404);
      plays.push_back({*list, *id, static_cast<std::uint32_t>(*output)});
      return changed();
    }
    if (word == "playID") {
      // The id stands bare after the word: "playID&{id}&sonos={n}".
      const auto item = q.params.size() > 1 ? number(q.params[1].first) : std::nullopt;
      if (!item || !output || *output > UINT32_MAX) return Reply::status_only(400);
      // List 0 marks an item played by itself, outside a playlist. The item need not exist in the
      // library.
      plays.push_back({0, *item, static_cast<std::uint32_t>(*output)});
      return changed();
    }
    return std::nullopt;
  }

  // The unit's edits; none for a word that edits nothing.
  std::optional<Reply> change(const std::string& word, const BSeriesQuery& q) {
    const auto id = number(q.value("id"));
    const auto name = q.value("name");
    if (word == "renameID") {
      if (!id || !name) return Reply::status_only(400);
      // An id is looked for among artists, albums and tracks first, then among the playlists. Only
      // the entry's own name changes: albums and tracks keep the artist text they hold.
      if (auto* e = entry(*id)) e->name = *name;
      else if (auto* p = playlist(*id)) p->name = *name;
      else return Reply::status_only(404);
      return changed();
    }
    if (word == "moveID") {
      if (!id || !name) return Reply::status_only(400);
      // Only albums can be moved; an artist, track or playlist id ends in the same 404 as an
      // unknown one.
      auto* album = *id / 1'000'000 == ALBUMS / 1'000'000 ? entry(*id) : nullptr;
      if (album == nullptr) return Reply::status_only(404);
      album->artist = *name;
      // An artist the library has not heard of comes into being.
      const bool known = std::ranges::any_of(artists, [&](const auto& a) { return a.name == *name; });
      if (!known) artists.push_back({.id = next_id(artists, ARTISTS), .name = *name});
      return changed();
    }
    if (word == "deleteID") {
      if (!id) return Reply::status_only(400);
      // erase_if returns how many entries went, so an id that names a kind but no entry falls
      // through to the 404. Playlists keep the ids of deleted tracks, which listed_track then
      // shows bare.
      if (auto* held = entries_of(*id); held && std::erase_if(*held, [&](const auto& e) { return e.id == *id; })) {
        // An album goes with its tracks and its cover.
        std::erase_if(tracks, [&](const auto& t) { return t.album == *id; });
        covers.erase(*id);
        return changed();
      }
      if (std::erase_if(playlists, [&](const auto& p) { return p.id == *id; })) return changed();
      return Reply::status_only(404);
    }
    if (auto reply = playlist_change(word, q)) return reply;
    if (word == "getArtFromURL") {
      const auto url = q.value("url");
      if (!id || !url) return Reply::status_only(400);
      if (entry(*id) == nullptr || *id / 1'000'000 != ALBUMS / 1'000'000) return Reply::status_only(404);
      // The address is recorded even when no picture is known for it. The command then still
      // succeeds and the album's earlier cover, if there is one, stays.
      cover_addresses[*id] = *url;
      if (auto it = web_pictures.find(*url); it != web_pictures.end()) covers[*id] = it->second;
      return changed();
    }
    return std::nullopt;
  }

  // The order matters: a fault must win before an edit can take effect. None means that the
  // library does not know the word.
  std::optional<Reply> answer(const BSeriesQuery& q) {
    const std::string word = q.word();
    if (auto it = faults.find(word); it != faults.end()) return it->second;
    if (auto reply = change(word, q)) return reply;
    const auto id = number(q.value("id"));
    json::Value items = json::Value::array();
    if (word == "search") return search(q);
    if (word == "listartist") {
      // Albums hold their artist as text, so the id is first turned into a name and the albums are
      // compared by that. An unknown id gives an empty list, not an error.
      const auto* artist = id ? find(artists, *id) : nullptr;
      if (artist)
        for (const auto& a : albums)
          if (a.artist == artist->name) items.push_back(listed(a, "album"));
      return list(std::move(items));
    }
    if (word == "listalbum") {
      for (const auto& t : tracks)
        if (id && t.album == *id) items.push_back(listed(t, "track"));
      return list(std::move(items));
    }
    if (word == "listplaylists") {
      for (const auto& p : playlists) items.push_back(listed(p));
      return list(std::move(items));
    }
    if (word == "listplaylist") {
      for (const auto& p : playlists)
        if (id && p.id == *id)
          for (const auto t : p.tracks) items.push_back(listed_track(t));
      return list(std::move(items));
    }
    if (word == "getPresets") return list(presets);
    if (word == "setPresetFromID") {
      const auto slot = number(q.value("preset"));
      if (!id || !slot || *slot > UINT32_MAX) return Reply::status_only(400);
      // The slot is only noted for tests to read; the list that getPresets returns does not
      // change.
      preset_slots[static_cast<std::uint32_t>(*slot)] = *id;
      return Reply::json(json::Value::object());
    }
    if (word == "getAlbumArt") {
      // With no usable id the iterator is set to end(), so a missing id and an album without a
      // cover share the 404.
      const auto it = id ? covers.find(*id) : covers.end();
      if (it == covers.end()) return Reply::status_only(404);
      Reply r;
      r.headers.emplace_back("Content-Type", "image/jpeg");
      r.body = it->second;
      return r;
    }
    return std::nullopt;
  }
};

FakeLibrary::FakeLibrary() : state_(std::make_shared<State>()) {}

std::uint64_t FakeLibrary::add_artist(LibraryEntry entry) {
  std::lock_guard lock(state_->mutex);
  // Id 0 asks for the next free number. Any other id is taken as given, without a check for
  // duplicates, and lookups find the first entry that has it. The number is chosen under the same
  // lock as the insertion, so two callers cannot get the same one.
  if (entry.id == 0) entry.id = next_id(state_->artists, ARTISTS);
  state_->artists.push_back(std::move(entry));
  return state_->artists.back().id;
}

std::uint64_t FakeLibrary::add_album(LibraryEntry entry) {
  std::lock_guard lock(state_->mutex);
  if (entry.id == 0) entry.id = next_id(state_->albums, ALBUMS);
  state_->albums.push_back(std::move(entry));
  return state_->albums.back().id;
}

std::uint64_t FakeLibrary::add_track(LibraryEntry entry) {
  std::lock_guard lock(state_->mutex);
  if (entry.id == 0) entry.id = next_id(state_->tracks, TRACKS);
  state_->tracks.push_back(std::move(entry));
  return state_->tracks.back().id;
}

std::uint64_t FakeLibrary::add_playlist(LibraryPlaylist playlist) {
  std::lock_guard lock(state_->mutex);
  if (playlist.id == 0) playlist.id = next_id(state_->playlists, PLAYLISTS);
  state_->playlists.push_back(std::move(playlist));
  return state_->playlists.back().id;
}

void FakeLibrary::set_presets(json::Value elements) {
  std::lock_guard lock(state_->mutex);
  state_->presets = std::move(elements);
}

void FakeLibrary::set_cover(std::uint64_t album, std::string bytes) {
  std::lock_guard lock(state_->mutex);
  state_->covers[album] = std::move(bytes);
}

void FakeLibrary::web_picture(std::string url, std::string bytes) {
  std::lock_guard lock(state_->mutex);
  state_->web_pictures[std::move(url)] = std::move(bytes);
}

void FakeLibrary::shape(Shape shape) {
  std::lock_guard lock(state_->mutex);
  state_->shape = shape;
}

void FakeLibrary::page_limit(std::optional<std::size_t> limit) {
  std::lock_guard lock(state_->mutex);
  state_->page_limit = limit;
}

void FakeLibrary::fault(std::string word, Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->faults[std::move(word)] = std::move(reply);
}

void FakeLibrary::clear_fault(const std::string& word) {
  std::lock_guard lock(state_->mutex);
  state_->faults.erase(word);
}

void FakeLibrary::creates_nothing(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->creates_nothing = on;
}

// Returns a copy made under the lock, so a test can go through it while the unit goes on serving
// requests.
std::vector<LibraryPlay> FakeLibrary::plays() const {
  std::lock_guard lock(state_->mutex);
  return state_->plays;
}

std::vector<LibraryEntry> FakeLibrary::artists() const {
  std::lock_guard lock(state_->mutex);
  return state_->artists;
}

std::vector<LibraryEntry> FakeLibrary::albums() const {
  std::lock_guard lock(state_->mutex);
  return state_->albums;
}

std::vector<LibraryEntry> FakeLibrary::tracks() const {
  std::lock_guard lock(state_->mutex);
  return state_->tracks;
}

std::vector<LibraryPlaylist> FakeLibrary::playlists() const {
  std::lock_guard lock(state_->mutex);
  return state_->playlists;
}

std::map<std::uint32_t, std::uint64_t> FakeLibrary::preset_slots() const {
  std::lock_guard lock(state_->mutex);
  return state_->preset_slots;
}

std::map<std::uint64_t, std::string> FakeLibrary::cover_addresses() const {
  std::lock_guard lock(state_->mutex);
  return state_->cover_addresses;
}

void FakeLibrary::install(FakeUnit& unit) const {
  // The handler owns a share of the state rather than pointing to this object. It therefore keeps
  // working after the FakeLibrary is gone, and sees whatever tests change after installing it.
  unit.b_series_commands([state = state_](const Request& r) -> std::optional<Reply> {
    const auto query = b_series_query(r.target);
    if (!query) return Reply::status_only(400);
    // Held for the whole answer, so each command sees and leaves the library in one piece.
    std::lock_guard lock(state->mutex);
    return state->answer(*query);
  });
}

namespace {

// Missing members take defaults, and an id left at 0 is numbered when the entry is added. A member
// of an unfit type throws, and the catch turns that into an error text quoting the entry.
std::expected<LibraryEntry, std::string> entry_of(const json::Value& v) {
  if (!v.is_object()) return std::unexpected("an entry is no object: " + json::dump(v));
  LibraryEntry e;
  try {
    e.id = v.value("id", std::uint64_t{0});
    e.name = v.value("name", std::string());
    e.artist = v.value("artist", std::string());
    e.album = v.value("album", std::uint64_t{0});
    if (v.contains("length")) e.length = v.at("length").get<std::uint64_t>();
    e.unreadable = v.value("unreadable", false);
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()) + " in " + json::dump(v));
  }
  return e;
}

}  // namespace

// Loads on top of what is already held and keeps what was added before an error, so a failed load
// can leave the library partly filled. It takes no lock of its own because the methods it calls
// do.
std::expected<void, std::string> FakeLibrary::load(const json::Value& file) {
  if (!file.is_object()) return std::unexpected("the library is no JSON object");
  const auto each = [&](const char* key, auto add) -> std::expected<void, std::string> {
    // An absent list is fine and adds nothing; a list of the wrong type is an error.
    if (!file.contains(key)) return {};
    if (!file.at(key).is_array()) return std::unexpected(std::string(key) + " is no list");
    for (const auto& v : file.at(key)) {
      auto e = entry_of(v);
      if (!e) return std::unexpected(e.error());
      add(std::move(*e));
    }
    return {};
  };
  // The braces run all three loads, in this order, before the first result is looked at. A bad
  // artist therefore does not keep the albums and tracks from loading, and the first failing list
  // gives the message.
  for (auto result : {each("artists", [&](LibraryEntry e) { add_artist(std::move(e)); }),
                      each("albums", [&](LibraryEntry e) { add_album(std::move(e)); }),
                      each("tracks", [&](LibraryEntry e) { add_track(std::move(e)); })})
    if (!result) return result;
  if (file.contains("playlists")) {
    if (!file.at("playlists").is_array()) return std::unexpected("playlists is no list");
    for (const auto& v : file.at("playlists")) {
      LibraryPlaylist p;
      try {
        p.id = v.value("id", std::uint64_t{0});
        p.name = v.value("name", std::string());
        p.tracks = v.value("tracks", std::vector<std::uint64_t>{});
        p.lists_length = v.value("listsLength", true);
      } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()) + " in " + json::dump(v));
      }
      add_playlist(std::move(p));
    }
  }
  if (file.contains("presets")) set_presets(file.at("presets"));
  if (file.contains("shape")) {
    const auto& s = file.at("shape");
    if (s == "array")
      shape(Shape::Array);
    else if (s == "object")
      shape(Shape::Object);
    else
      return std::unexpected("shape is neither \"array\" nor \"object\"");
  }
  if (file.contains("pageLimit")) {
    // Refuses negative numbers, fractions and text. A limit of 0 is allowed and makes every search
    // page empty.
    if (!file.at("pageLimit").is_number_unsigned()) return std::unexpected("pageLimit is no count");
    page_limit(file.at("pageLimit").get<std::size_t>());
  }
  return {};
}

}  // namespace kit
