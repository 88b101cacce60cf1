/*
 * Turns a Helix reply into a Status, writes a Status out as JSON and compares two of them.
 * from_json takes the reply by value, decides from its member names whether it is a Helix status,
 * fills the fields through the reader helpers and finally moves the whole reply into raw. to_json
 * builds a value while write_json appends text directly, and both must name the same fields in the
 * same order. A new field therefore has to be added to head_json, write_json and operator== alike.
 */
#include "helix/model/status.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "helix/model/cover.hpp"
#include "helix/model/members.hpp"
#include "helix/model/readers.hpp"
#include "helix/model/record.hpp"

namespace helix::model {

namespace {

// Members read from a Helix reply. After "version" come the nine of which a
// Helix reply holds most and a web server's or another device's JSON rarely
// three.
enum HelixMember : std::size_t {
  // Order matters here: each enumerator indexes the name at the same position in kHelixMembers,
  // and from_json counts the run from kZone to kQfd. A member inserted inside that run changes
  // which replies are accepted.
  kVersion, kZone, kZones, kSource, kVolume, kPlaying, kSDMounted, kCdReady, kArtFlag, kQfd,
  kSsid, kIp, kUpdate, kArtist, kAlbum, kTrack, kArtUrl, kDuration, kSnippetRate,
  kBreadcrumbs, kStation, kFavourites, kHelixMemberCount
};
constexpr MemberNames<kHelixMemberCount> kHelixMembers{std::array<std::string_view, kHelixMemberCount>{
    "version", "zone", "zones", "Source", "Volume", "Playing", "SDMounted", "cdReady", "artFlag",
    "qfd", "ssid", "ip", "update", "Artist", "Album", "Track", "artUrl", "duration",
    "snippetRate", "breadcrumbs", "station", "favourites"}};

bool json_equal_objects(const json::Value& a, const json::Value& b) {
  // With equal sizes a one-way search is enough: once each key of a is found in b with an equal
  // value, b has no key left over.
  if (a.size() != b.size()) return false;
  // Units send their keys in a steady order, so walk both in step and only
  // look keys up once the orders part.
  auto ia = a.begin();
  auto ib = b.begin();
  // For {x, y, z} against {x, z, y} this settles x, then stops at y against z, leaving two members
  // on each side for the search below.
  for (; ia != a.end(); ++ia, ++ib) {
    if (ia.key() != ib.key()) break;
    if (!json_equal(*ia, *ib)) return false;
  }
  if (ia == a.end()) return true;
  // Borrows keys and values from b instead of copying them. Sorting by key makes each lookup a
  // binary search rather than a scan of the remainder.
  std::vector<std::pair<std::string_view, const json::Value*>> rest;
  rest.reserve(static_cast<std::size_t>(std::distance(ib, b.end())));
  for (; ib != b.end(); ++ib) rest.emplace_back(ib.key(), &*ib);
  std::ranges::sort(rest, {}, &std::pair<std::string_view, const json::Value*>::first);
  for (; ia != a.end(); ++ia) {
    const std::string_view key = ia.key();
    const auto it = std::ranges::lower_bound(rest, key, {},
                                             &std::pair<std::string_view, const json::Value*>::first);
    if (it == rest.end() || it->first != key || !json_equal(*ia, *it->second)) return false;
  }
  return true;
}

}  // namespace

std::string_view to_string(Family f) { return f == Family::bSeries ? "bSeries" : "helix"; }

// Clamping comes before the cast because a double outside the target's range has no defined
// conversion: 150 becomes 100, -3 becomes 0 and 49.5 rounds to 50.
std::uint8_t volume_percent(double v) {
  return static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0, 100.0)));
}

// Recurses through objects and arrays so that objects nested at any depth are also compared
// without regard to key order. Array elements must still match by position; scalars and values of
// differing kinds go to plain ==.
bool json_equal(const json::Value& a, const json::Value& b) {
  if (a.is_object() && b.is_object()) return json_equal_objects(a, b);
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!json_equal(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

std::optional<Status> Status::from_json(json::Value reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto m = kHelixMembers.find_in(reply);
  if (m[kVersion] == nullptr) return std::nullopt;
  // The end is one past kQfd so that qfd counts too. A reply with version, zone, Volume and
  // Playing reaches three and passes; one with version, ssid, ip and update counts none and is
  // refused.
  const auto known = std::count_if(m.begin() + kZone, m.begin() + kQfd + 1, [](const json::Value* v) {
    return v != nullptr;
  });
  if (known < 3) return std::nullopt;

  Status s;
  s.family = Family::helix;
  s.version = json_text(m[kVersion]);
  s.zone = json_text(m[kZone]);
  if (const json::Value* zones = m[kZones]; zones && zones->is_array()) {
    // A unit has a handful of zones; a set pays off only for a long list.
    constexpr std::size_t kFewZones = 32;
    std::unordered_set<std::string> seen;
    for (const auto& z : *zones) {
      auto name = json_text(&z);
      if (!name) continue;
      bool repeat;
      // Names keep the order of their first appearance, and entries that yield no text are
      // skipped.
      if (s.zones.size() < kFewZones) {
        repeat = std::ranges::find(s.zones, *name) != s.zones.end();
      } else {
        // Runs once, when the list has reached 32 names: the set takes over those already kept,
        // and from then on it is never empty. Without this, a repeat of an early name would slip
        // through.
        if (seen.empty()) seen.insert(s.zones.begin(), s.zones.end());
        repeat = !seen.insert(*name).second;
      }
      if (!repeat) s.zones.push_back(std::move(*name));
    }
  }
  s.ssid = json_text(m[kSsid]);
  s.ip = json_text(m[kIp]);
  s.update = json_text(m[kUpdate]);
  s.sdMounted = json_flag(m[kSDMounted]);
  s.cdReady = json_flag(m[kCdReady]);
  s.playing = json_flag(m[kPlaying]);
  // A missing or unreadable volume stays empty instead of becoming 0, which would read as a muted
  // unit.
  if (const auto v = json_number(m[kVolume])) s.volume = volume_percent(*v);
  s.source = json_text(m[kSource]);
  s.artist = json_decoded_text(m[kArtist]);
  s.album = json_decoded_text(m[kAlbum]);
  s.track = json_decoded_text(m[kTrack]);

  std::optional<std::string> art;
  // An artUrl counts only while artFlag is set; otherwise cover_of gets no art, even if the reply
  // still carries a URL.
  if (json_flag(m[kArtFlag])) art = json_text(m[kArtUrl]);
  // Needs s.ip filled in already, and lends it as a view for the call.
  Cover cover = cover_of(art, s.ip ? std::optional<std::string_view>(*s.ip) : std::nullopt);
  s.artPath = std::move(cover.path);
  s.artWeb = std::move(cover.web);

  s.qfdMs = json_number(m[kQfd]);
  // Durations are rounded to whole seconds, so 29.6 becomes 30; a negative one leaves the field
  // empty.
  if (const auto d = json_number(m[kDuration]); d && *d >= 0)
    s.snippetSeconds = json::saturate_u32(std::round(*d));
  // A rate of zero is treated as absent.
  if (const auto r = json_number(m[kSnippetRate]); r && *r != 0) s.snippetRate = r;
  // The mere presence of breadcrumbs marks radio, whether or not json_text can read them.
  s.radio = m[kBreadcrumbs] != nullptr;
  s.station = json_decoded_text(m[kStation]);
  s.breadcrumbs = json_text(m[kBreadcrumbs]);
  if (const json::Value* favs = m[kFavourites]; favs && favs->is_array()) {
    s.favourites.reserve(favs->size());
    // Qualified because inside Status the plain name finds the data member, which hides the
    // function.
    for (const auto& f : *favs) s.favourites.push_back(helix::model::favourites(f));
  }
  // Must stay last: the entries of m point into reply, so no member may be read through them after
  // the move.
  s.raw = std::move(reply);
  return s;
}

namespace {

using namespace record;

// Every member but "raw", which comes last.
json::Value head_json(const Status& s) {
  // The 30 matches the 29 members put here plus the raw that to_json adds.
  json::Value v = object(30);
  put(v, "family", to_string(s.family));
  put(v, "version", text_or_null(s.version));
  put(v, "zone", text_or_null(s.zone));
  put(v, "zones", s.zones);
  put(v, "ssid", text_or_null(s.ssid));
  put(v, "ip", text_or_null(s.ip));
  put(v, "update", text_or_null(s.update));
  put(v, "sdMounted", s.sdMounted);
  put(v, "cdReady", s.cdReady);
  put(v, "playing", s.playing);
  put(v, "volume", value_or_null(s.volume));
  put(v, "source", text_or_null(s.source));
  put(v, "artist", text_or_null(s.artist));
  put(v, "album", text_or_null(s.album));
  put(v, "track", text_or_null(s.track));
  put(v, "artPath", text_or_null(s.artPath));
  put(v, "artWeb", text_or_null(s.artWeb));
  put(v, "qfdMs", number_or_null(s.qfdMs));
  put(v, "snippetSeconds", value_or_null(s.snippetSeconds));
  put(v, "snippetRate", number_or_null(s.snippetRate));
  put(v, "radio", s.radio);
  put(v, "station", text_or_null(s.station));
  put(v, "breadcrumbs", text_or_null(s.breadcrumbs));
  put(v, "favourites", helix::model::to_json(s.favourites));
  put(v, "shuffle", value_or_null(s.shuffle));
  put(v, "position", number_or_null(s.position));
  put(v, "length", number_or_null(s.length));
  put(v, "remaining", number_or_null(s.remaining));
  put(v, "seekable", s.seekable);
  return v;
}

}  // namespace

json::Value Status::to_json() const {
  json::Value v = head_json(*this);
  put(v, "raw", raw);
  return v;
}

// The loops append to `out` directly between calls on o, so each member's value must be complete
// before the next member is opened.
void Status::write_json(std::string& out) const {
  ObjectText o(out);
  write_string(o.member("family"), to_string(family));
  write_text_or_null(o.member("version"), version);
  write_text_or_null(o.member("zone"), zone);
  o.member("zones") += '[';
  for (std::size_t i = 0; i < zones.size(); ++i) {
    // The comma goes before each element but the first, so an empty list comes out as [].
    if (i) out += ',';
    write_string(out, zones[i]);
  }
  out += ']';
  write_text_or_null(o.member("ssid"), ssid);
  write_text_or_null(o.member("ip"), ip);
  write_text_or_null(o.member("update"), update);
  write_bool(o.member("sdMounted"), sdMounted);
  write_bool(o.member("cdReady"), cdReady);
  write_bool(o.member("playing"), playing);
  if (volume) write_unsigned(o.member("volume"), *volume);
  else o.member("volume") += "null";
  write_text_or_null(o.member("source"), source);
  write_text_or_null(o.member("artist"), artist);
  write_text_or_null(o.member("album"), album);
  write_text_or_null(o.member("track"), track);
  write_text_or_null(o.member("artPath"), artPath);
  write_text_or_null(o.member("artWeb"), artWeb);
  write_number_or_null(o.member("qfdMs"), qfdMs);
  if (snippetSeconds) write_unsigned(o.member("snippetSeconds"), *snippetSeconds);
  else o.member("snippetSeconds") += "null";
  write_number_or_null(o.member("snippetRate"), snippetRate);
  write_bool(o.member("radio"), radio);
  write_text_or_null(o.member("station"), station);
  write_text_or_null(o.member("breadcrumbs"), breadcrumbs);
  o.member("favourites") += '[';
  for (std::size_t i = 0; i < favourites.size(); ++i) {
    if (i) out += ',';
    favourites[i].write_json(out);
  }
  out += ']';
  if (shuffle) write_bool(o.member("shuffle"), *shuffle);
  else o.member("shuffle") += "null";
  write_number_or_null(o.member("position"), position);
  write_number_or_null(o.member("length"), length);
  write_number_or_null(o.member("remaining"), remaining);
  write_bool(o.member("seekable"), seekable);
  write_value(o.member("raw"), raw);
  o.close();
}

// The raw replies are compared last, so that the recursive walk runs only when the other fields
// agree. A change in a member that from_json doesn't read still makes two statuses differ.
bool Status::operator==(const Status& o) const {
  return family == o.family && version == o.version && zone == o.zone && zones == o.zones &&
         ssid == o.ssid && ip == o.ip && update == o.update && sdMounted == o.sdMounted &&
         cdReady == o.cdReady && playing == o.playing && volume == o.volume &&
         source == o.source && artist == o.artist && album == o.album && track == o.track &&
         artPath == o.artPath && artWeb == o.artWeb && qfdMs == o.qfdMs &&
         snippetSeconds == o.snippetSeconds && snippetRate == o.snippetRate &&
         radio == o.radio && station == o.station && breadcrumbs == o.breadcrumbs &&
         favourites == o.favourites && shuffle == o.shuffle && position == o.position &&
         length == o.length && remaining == o.remaining && seekable == o.seekable &&
         json_equal(raw, o.raw);
}

}  // namespace helix::model
