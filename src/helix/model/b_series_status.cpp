#include <algorithm>
#include <array>
#include <string>

#include "helix/model/cover.hpp"
#include "helix/model/members.hpp"
#include "helix/model/readers.hpp"
#include "helix/model/status.hpp"

namespace helix::model {

namespace {

// Members read from a B-series reply. Such a reply has no member that is its
// alone; three of the first eight together tell it from other JSON.
enum BSeriesMember : std::size_t {
  kSource, kVolume, kTrackId, kAlbumId, kCdLoaded, kBackground, kSonos, kRandom,
  kPlaying, kArtist, kAlbum, kTrack, kStation, kLogo, kDuration, kTimeIntoTrack, kTimeLeft,
  kBSeriesMemberCount
};
constexpr MemberNames<kBSeriesMemberCount> kBSeriesMembers{
    std::array<std::string_view, kBSeriesMemberCount>{
        "source", "volume", "trackid", "albumid", "cdloaded", "background", "sonos", "random",
        "playing", "artist", "album", "track", "station", "logo", "duration", "timeIntoTrack",
        "timeLeft"}};

// Album ids live in their own range; track and artist ids outside it have no
// picture behind them.
constexpr double kFirstAlbumId = 1000000;
constexpr double kEndAlbumIds = 2000000;

}  // namespace

std::optional<Status> Status::from_b_series_json(json::Value reply, std::string_view cgi) {
  if (!reply.is_object()) return std::nullopt;
  const auto m = kBSeriesMembers.find_in(reply);
  const auto known = std::count_if(m.begin(), m.begin() + kRandom + 1, [](const json::Value* v) {
    return v != nullptr;
  });
  if (known < 3) return std::nullopt;

  Status s;
  s.family = Family::bSeries;
  s.sdMounted = false;
  s.cdReady = json_flag(m[kCdLoaded]);
  s.playing = json_flag(m[kPlaying]);
  if (const auto v = json_number(m[kVolume])) s.volume = volume_percent(*v);
  s.source = json_text(m[kSource]);
  s.artist = json_decoded_text(m[kArtist]);
  s.album = json_decoded_text(m[kAlbum]);
  s.station = json_decoded_text(m[kStation]);
  const bool on_station = s.station.has_value();
  s.track = json_decoded_text(m[kTrack]);
  // A radio station shows its name where a track title would be.
  if (!s.track) s.track = s.station;

  if (const auto id = json_number(m[kAlbumId]); id && *id >= kFirstAlbumId && *id < kEndAlbumIds) {
    std::string path = "/";
    path.append(cgi).append("?getAlbumArt&id=").append(std::to_string(json::saturate_i64(*id)));
    s.artPath = std::move(path);
  }
  if (on_station) s.artWeb = json_web_url(m[kLogo]);
  s.radio = true;
  if (m[kRandom] != nullptr) s.shuffle = json_flag(m[kRandom]);

  // A station's times are those of the stream, not of anything one can seek in.
  if (!on_station) {
    if (const auto d = json_number(m[kDuration]); d && *d > 0) s.length = d;
    if (const auto p = json_number(m[kTimeIntoTrack]); p && *p >= 0 && s.length)
      s.position = std::min(*p, *s.length);
    if (const auto r = json_number(m[kTimeLeft]); r && *r > 0) s.remaining = r;
  }
  s.seekable = s.position.has_value();
  s.raw = std::move(reply);
  return s;
}

Status Status::with_sonos_room(Status status, const json::Value& room, std::string_view host) {
  if (!room.is_object()) return status;
  const auto at = [&](std::string_view key) { return field(room, key); };
  status.playing = json_flag(at("playing"));
  // The room's play position is not shown.
  status.position.reset();
  status.length.reset();
  status.remaining.reset();
  status.seekable = false;
  status.track = json_decoded_text(at("title"));
  status.artist = json_decoded_text(at("artist"));
  status.album = json_decoded_text(at("album"));
  if (const auto v = json_number(at("volume"))) status.volume = volume_percent(*v);
  Cover cover = cover_of(json_text(at("art")), host);
  status.artPath = std::move(cover.path);
  status.artWeb = std::move(cover.web);
  if (status.raw.is_object()) status.raw["sonosRoom"] = room;
  return status;
}

}  // namespace helix::model
