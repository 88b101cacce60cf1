/*
 * Turns statuses into history entries, and entries into log lines and back, with no state kept
 * between calls. A status passes through offered_play, and is_repeat compares the result with an
 * earlier entry. to_line writes the form that parse_line accepts, and parse_log applies parse_line
 * to a whole file, dropping the lines it refuses.
 */
#include "history/play.hpp"

#include "helix/model/readers.hpp"
#include "helix/model/record.hpp"
#include "text/unicode.hpp"

namespace history {

namespace {

using helix::model::record::text_or_null;

// A missing or null member is absent; a member of another type spoils the line.
bool optional_text(const json::Value& object, const char* key, std::optional<std::string>& out) {
  // `out` is left untouched when the member is absent, so the caller must pass it in empty.
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

std::optional<std::string> decoded(const std::optional<std::string>& t) {
  if (!t) return std::nullopt;
  return helix::model::decode_entities(*t);
}

}  // namespace

json::Value Play::to_json() const {
  json::Value v = json::Value::object();
  v["at"] = at;
  v["track"] = track;
  v["artist"] = text_or_null(artist);
  v["album"] = text_or_null(album);
  v["source"] = text_or_null(source);
  return v;
}

std::optional<Play> offered_play(const NowPlaying& status, std::uint64_t at) {
  // An empty track text still counts as a track; only an absent one is refused.
  if (!status.playing || !status.track) return std::nullopt;
  return Play{at, *status.track, status.artist, status.album, status.source};
}

bool is_repeat(const Play& last, const Play& candidate) {
  if (last.track != candidate.track || last.artist != candidate.artist ||
      last.album != candidate.album)
    return false;
  // Unsigned subtraction would wrap if the clock went back: from 5000 to 4000 gives age 0, a
  // repeat. An age of exactly 1,800,000 is no longer one.
  const std::uint64_t age = candidate.at > last.at ? candidate.at - last.at : 0;
  return age < REPEAT_WINDOW_MS;
}

// JSON escapes line breaks inside strings, so the added "\n" is the only one and an entry cannot
// split in two.
std::string to_line(const Play& play) { return json::dump(play.to_json()) + "\n"; }

std::optional<Play> parse_line(std::string_view line) {
  const auto value = json::parse(line);
  if (!value || !value->is_object()) return std::nullopt;

  Play play;
  const auto at = value->find("at");
  // Negative and fractional times, such as -1 or 5.0, spoil the line.
  if (at == value->end() || !at->is_number_unsigned()) return std::nullopt;
  play.at = at->get<std::uint64_t>();
  const auto track = value->find("track");
  if (track == value->end() || !track->is_string()) return std::nullopt;
  play.track = track->get<std::string>();
  if (!optional_text(*value, "artist", play.artist) || !optional_text(*value, "album", play.album) ||
      !optional_text(*value, "source", play.source))
    return std::nullopt;
  // The parsed value has already lost the earlier of two equal keys, so the text itself is scanned
  // again, and only for lines that passed the other checks.
  if (json::repeats_top_level_key(line)) return std::nullopt;
  return play;
}

std::vector<Play> parse_log(std::string_view bytes) {
  std::vector<Play> plays;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    // A last line without "\n" gives npos, where end + 1 would wrap to 0 and the loop would never
    // end.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Bytes that are not UTF-8 are replaced in their own line, which is
    // kept: one damaged byte must not hide the whole history.
    auto play = parse_line(text::decode_utf8_lossy(line));
    // Blank lines end here too, as empty text is not JSON.
    if (!play) continue;
    // Entities are decoded only after parsing, so a decoded quote cannot break the JSON.
    play->track = helix::model::decode_entities(play->track);
    play->artist = decoded(play->artist);
    play->album = decoded(play->album);
    plays.push_back(std::move(*play));
  }
  return plays;
}

}  // namespace history
