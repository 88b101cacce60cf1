/*
 * Picks disc candidates out of a lookup's JSON, and checks the ids and content types used around
 * it. Small helpers give null or an empty text for a member that is missing or of the wrong type,
 * so malformed parts of an answer drop out instead of throwing. For each release,
 * matches_from_json chooses a medium, gathers its fields, then compares the result with those
 * already kept. No state is shared between calls.
 */
#include "musicbrainz/matches.hpp"

#include <algorithm>

#include "text/unicode.hpp"

namespace musicbrainz {

namespace {

constexpr std::size_t MAX_RELEASES = 8;

// The pointer leads into v and lasts only as long as v is alive and unchanged. A value that is not
// an object gives null as well, so callers need not test it first.
const json::Value* member(const json::Value& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  const auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// A string member, or the empty text.
std::string_view text_of(const json::Value& v, std::string_view key) {
  const json::Value* m = member(v, key);
  return m != nullptr && m->is_string() ? std::string_view(m->get_ref<const std::string&>())
                                        : std::string_view();
}

std::string trimmed(std::string_view s) { return std::string(text::trim_white_space(s)); }

const json::Value* list_of(const json::Value& v, std::string_view key) {
  const json::Value* m = member(v, key);
  return m != nullptr && m->is_array() ? m : nullptr;
}

bool holds_disc(const json::Value& medium, std::string_view disc_id) {
  const json::Value* discs = list_of(medium, "discs");
  if (discs == nullptr) return false;
  return std::any_of(discs->begin(), discs->end(), [&](const json::Value& disc) {
    const json::Value* id = member(disc, "id");
    return id != nullptr && id->is_string() && id->get_ref<const std::string&>() == disc_id;
  });
}

// media must not be empty, since front() is the fallback when no medium lists the disc. The result
// refers into media.
const json::Value& chosen_medium(const json::Value& media, std::string_view disc_id) {
  for (const auto& medium : media)
    if (medium.is_object() && holds_disc(medium, disc_id)) return medium;
  return media.front();
}

std::vector<std::string> track_titles(const json::Value& medium) {
  std::vector<std::string> titles;
  const json::Value* tracks = list_of(medium, "tracks");
  if (tracks == nullptr) return titles;
  for (const auto& track : *tracks) {
    const json::Value* recording = member(track, "recording");
    std::string title = recording != nullptr ? trimmed(text_of(*recording, "title")) : std::string();
    // The recording's title comes first and the track's own is the fallback. If both are blank an
    // empty title is still added, so an index in the list keeps matching the track's place on the
    // disc.
    if (title.empty()) title = trimmed(text_of(track, "title"));
    titles.push_back(std::move(title));
  }
  return titles;
}

// Join phrases carry their own spacing, so the parts are appended as they are: "A", " feat. " and
// "B" give "A feat. B". Trimming waits until the end for the same reason.
std::string credited_artist(const json::Value& release) {
  std::string artist;
  if (const json::Value* credits = list_of(release, "artist-credit")) {
    for (const auto& credit : *credits) {
      artist += text_of(credit, "name");
      artist += text_of(credit, "joinphrase");
    }
  }
  return trimmed(artist);
}

std::optional<std::string> year_of(const json::Value& release) {
  const std::string date = trimmed(text_of(release, "date"));
  // Four characters that are four bytes: anything wider is no year.
  std::size_t pos = 0;
  // Steps over four characters and then looks at the bytes used. "1997-05-12" ends at 4 and gives
  // "1997"; "199é" ends at 5 and gives none, and "199" runs out early. The later substr therefore
  // cannot split a character.
  for (int i = 0; i < 4; ++i) {
    if (pos >= date.size()) return std::nullopt;
    text::next_code_point(date, pos);
  }
  if (pos != 4) return std::nullopt;
  return date.substr(0, 4);
}

std::optional<std::string> cover_candidate(const json::Value& release) {
  const json::Value* archive = member(release, "cover-art-archive");
  const json::Value* front = archive != nullptr ? member(*archive, "front") : nullptr;
  // Only a JSON true counts; a missing member, null or the text "true" means no cover.
  if (front == nullptr || !front->is_boolean() || !front->get<bool>()) return std::nullopt;
  std::string id = trimmed(text_of(release, "id"));
  if (id.empty()) return std::nullopt;
  return id;
}

// Year, cover and the titles themselves are not compared, so a reissue with the same number of
// tracks counts as a repeat even when its year differs.
bool repeats(const DiscMatch& a, const DiscMatch& b) {
  return text::ascii_iequals(a.album, b.album) && text::ascii_iequals(a.artist, b.artist) &&
         a.tracks.size() == b.tracks.size();
}

}  // namespace

json::Value DiscMatch::to_json() const {
  json::Value v = json::Value::object();
  v["artist"] = artist;
  v["album"] = album;
  v["year"] = year ? json::Value(*year) : json::Value(nullptr);
  v["tracks"] = tracks;
  v["cover"] = cover ? json::Value(*cover) : json::Value(nullptr);
  return v;
}

// Starts from an explicit array, so no matches become [] and not null.
json::Value to_json(const std::vector<DiscMatch>& matches) {
  json::Value out = json::Value::array();
  for (const auto& m : matches) out.push_back(m.to_json());
  return out;
}

std::string LookupError::text() const {
  switch (kind) {
    case Kind::Unreachable: return "MusicBrainz didn't answer.";
    case Kind::Http: return "MusicBrainz answered with an error (HTTP " + std::to_string(status) + ").";
    case Kind::BadReply: return "MusicBrainz sent a reply Dorvane couldn't read.";
  }
  return "MusicBrainz didn't answer.";
}

bool is_disc_id(std::string_view text) {
  // None of the accepted characters can end a path segment or begin a query, which lets an id go
  // into an address unescaped.
  if (text.size() < 10 || text.size() > 40) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool is_release_id(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The hyphens follow from the group lengths: 8, then 8 + 1 + 4 = 13, 18 and 23. With 32 digits
    // and 4 hyphens the length is 36.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::vector<DiscMatch> matches_from_json(const json::Value& answer, std::string_view disc_id) {
  std::vector<DiscMatch> out;
  const json::Value* releases = list_of(answer, "releases");
  if (releases == nullptr) return out;
  // The limit is on releases looked at, not on those kept: if 3 of the first 8 are skipped, at
  // most 5 come back, even when the answer lists 12.
  const std::size_t n = std::min(releases->size(), MAX_RELEASES);
  for (std::size_t i = 0; i < n; ++i) {
    const json::Value& release = (*releases)[i];
    const json::Value* media = list_of(release, "media");
    // This also meets chosen_medium's need for at least one medium.
    if (media == nullptr || media->empty()) continue;
    const json::Value& medium = chosen_medium(*media, disc_id);

    DiscMatch m;
    m.tracks = track_titles(medium);
    m.artist = credited_artist(release);
    m.album = trimmed(text_of(release, "title"));
    if (media->size() >= 2) {
      const json::Value* position = member(medium, "position");
      // Both integer forms of a JSON value are accepted when not negative. On a release of two
      // discs, "Live" at position 2 becomes "Live (Disc 2)"; a position that is text or a fraction
      // leaves the title alone.
      if (position != nullptr && (position->is_number_unsigned() ||
                                  (position->is_number_integer() && position->get<std::int64_t>() >= 0)))
        m.album += " (Disc " + json::dump(*position) + ")";
    }
    m.year = year_of(release);
    m.cover = cover_candidate(release);
    if (m.album.empty()) continue;
    // Runs after the disc number is added, so equal titles with different numbers stay apart. The
    // earlier release wins, along with its year and cover.
    if (std::any_of(out.begin(), out.end(), [&](const DiscMatch& kept) { return repeats(kept, m); }))
      continue;
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<std::string> disc_id_from_status(const json::Value& raw) {
  const json::Value* id = member(raw, "discid");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  std::string trimmed_id = trimmed(id->get_ref<const std::string&>());
  if (trimmed_id.empty()) return std::nullopt;
  return trimmed_id;
}

std::string disc_id_from_answer(std::string_view bytes) {
  const std::string text = text::decode_utf8_lossy(bytes);
  // An id of digits alone parses as a JSON number, not a string. It then falls through to the bare
  // text below, which keeps the digits as they were sent.
  if (auto v = json::parse(text); v && v->is_string()) {
    std::string id = trimmed(v->get_ref<const std::string&>());
    if (!id.empty()) return id;
  }
  std::string_view id = text::trim_white_space(text);
  while (id.starts_with('"')) id.remove_prefix(1);
  while (id.ends_with('"')) id.remove_suffix(1);
  return std::string(id);
}

bool is_picture_type(const std::optional<std::string>& content_type) {
  if (!content_type) return false;
  // The whole value is checked, parameters included, so a control character after the type also
  // refuses it.
  const bool visible = std::all_of(content_type->begin(), content_type->end(), [](char c) {
    return c == '\t' || (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 126);
  });
  return visible && content_type->starts_with("image/");
}

}  // namespace musicbrainz
