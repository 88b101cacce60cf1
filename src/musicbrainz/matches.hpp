#pragma once
// What MusicBrainz says a CD may be: the candidate releases for a disc ID,
// read from its answer, and the checks on what goes into its addresses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace musicbrainz {

struct DiscMatch {
  std::string artist;
  std::string album;  // never empty; "{title} (Disc {n})" on a release of several discs
  std::optional<std::string> year;
  std::vector<std::string> tracks;
  // A front cover's address once checked; straight out of the answer, the
  // release's id when it says it has a front cover.
  std::optional<std::string> cover;

  // {artist, album, year, tracks, cover}, absent values as null.
  json::Value to_json() const;
  bool operator==(const DiscMatch&) const = default;
};

json::Value to_json(const std::vector<DiscMatch>& matches);

struct LookupError {
  enum class Kind : std::uint8_t { Unreachable, Http, BadReply };
  Kind kind = Kind::Unreachable;
  std::uint16_t status = 0;  // Http

  std::string text() const;
};

// 10 to 40 ASCII letters, digits, ".", "_" or "-".
bool is_disc_id(std::string_view text);

// A MusicBrainz id as it names a release: 8-4-4-4-12 hexadecimal digits.
// Only such an id is put into a cover address.
bool is_release_id(std::string_view text);

// The candidates of an answer to a disc ID lookup, in the answer's order:
// the first 8 releases at most, without repeats and without a title.
std::vector<DiscMatch> matches_from_json(const json::Value& answer, std::string_view disc_id);

// The disc ID a unit's status names ("discid", trimmed), if any.
std::optional<std::string> disc_id_from_status(const json::Value& raw);
// The disc ID a unit's "getDiscid" answer names: a JSON string, or the bare
// text with white space and then double quotes trimmed; may be empty.
std::string disc_id_from_answer(std::string_view bytes);

// A cover check's answer is a picture: a Content-Type of visible ASCII and
// tabs that begins with "image/".
bool is_picture_type(const std::optional<std::string>& content_type);

}  // namespace musicbrainz
