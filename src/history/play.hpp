#pragma once
// One entry of the listening history, its line in "listening-log.jsonl", and
// the rules that decide which statuses make a new entry. No I/O here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace history {

struct Play {
  std::uint64_t at = 0;  // wall-clock milliseconds since the Unix epoch
  std::string track;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> source;  // the unit's own name for what it plays from

  // Keys at, track, artist, album, source; absent texts as null.
  json::Value to_json() const;
  bool operator==(const Play&) const = default;
};

// The fields of a unit's status that feed a Play.
struct NowPlaying {
  bool playing = false;
  std::optional<std::string> track;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> source;
};

// The entry a status offers at time `at`: none unless it is playing and names
// a track.
std::optional<Play> offered_play(const NowPlaying& status, std::uint64_t at);

// A track that keeps playing is recorded again only after this long.
inline constexpr std::uint64_t REPEAT_WINDOW_MS = 1'800'000;

// True when `candidate` only repeats `last`: same track, artist and album
// (byte for byte, absent equal to absent) less than the window after it. The
// source takes no part, and a clock that went back counts as no time passed.
bool is_repeat(const Play& last, const Play& candidate);

// The entry as one file line: compact JSON and "\n".
std::string to_line(const Play& play);

// One line (without its "\n") as stored; none for anything but exactly one
// JSON object of the entry's form with no key given twice.
std::optional<Play> parse_line(std::string_view line);

// Every good line of a whole file, in file order, with HTML entities decoded
// in track, artist and album. Each line is decoded on its own, invalid bytes
// becoming U+FFFD, so one damaged line costs only itself.
std::vector<Play> parse_log(std::string_view bytes);

}  // namespace history
