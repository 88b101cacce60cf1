// A B-series status reply, and the same value as a Sonos room's reply laid
// over it, through to the page's JSON.
#include <cstdint>
#include <string>
#include <string_view>

#include "helix/model/status.hpp"
#include "json/json.hpp"
#include "status_checks.hpp"
#include "text/unicode.hpp"

namespace {
using status_checks::check;

void check_written(const helix::model::Status& s) {
  status_checks::check_written(s);
  check(!(s.artPath && s.artWeb) || s.station);  // a station's logo may sit beside an album cover
  check(s.seekable == s.position.has_value());
  check(!s.position || (s.length && *s.position >= 0 && *s.position <= *s.length));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = text::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  auto reply = json::parse(text);
  if (!reply) return 0;
  // The room's reply: a "sonosRoom" member when there is one, else the whole value.
  const json::Value* member = reply->is_object() && reply->contains("sonosRoom")
                                  ? &(*reply)["sonosRoom"]
                                  : nullptr;
  const json::Value room = member ? *member : *reply;
  auto status = helix::model::Status::from_b_series_json(std::move(*reply), "b2cgi.fcgi");
  if (!status) return 0;
  check(status->family == helix::model::Family::bSeries && status->radio);
  check(!status->artPath || status->artPath->starts_with("/b2cgi.fcgi?getAlbumArt&id=1"));
  check_written(*status);

  const std::size_t keys = status->raw.size();
  const bool had_room = status->raw.contains("sonosRoom");
  auto overlaid = helix::model::Status::with_sonos_room(*status, room, "192.168.1.70");
  if (room.is_object()) {
    check(!overlaid.seekable && !overlaid.position && !overlaid.length && !overlaid.remaining);
    check(overlaid.raw.size() == keys + (had_room ? 0 : 1));
    check(helix::model::json_equal(overlaid.raw["sonosRoom"], room));
  } else {
    check(overlaid == *status);
  }
  check_written(overlaid);
  return 0;
}
