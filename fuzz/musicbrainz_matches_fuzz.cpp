// A MusicBrainz answer through the disc-match reader, then written as the
// page gets it: whatever the answer holds, no more than eight matches, none
// without an album, and JSON that reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/json.hpp"
#include "musicbrainz/matches.hpp"
#include "text/unicode.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = text::decode_utf8_lossy({reinterpret_cast<const char*>(data), size});
  auto answer = json::parse(text);
  if (!answer) return 0;
  const auto matches = musicbrainz::matches_from_json(*answer, "abcDEF123456789_-.");
  check(matches.size() <= 8);
  for (const auto& m : matches) {
    check(!m.album.empty());
    check(!m.year || m.year->size() == 4);
  }
  const std::string written = json::dump(musicbrainz::to_json(matches));
  auto back = json::parse(written);
  check(back.has_value() && back->size() == matches.size());
  musicbrainz::is_disc_id(text);
  musicbrainz::is_release_id(text);
  musicbrainz::disc_id_from_answer({reinterpret_cast<const char*>(data), size});
  return 0;
}
