/*
 * Percent-encodes free text for a B-series query in two passes: the first marks each position
 * where a command word begins, the second writes the output, encoding marked bytes and those
 * outside the unreserved set. Marks refer to the input, so the growing output can't shift them.
 */
#include "helix/b_series/query.hpp"

#include <array>
#include <vector>

namespace helix::b_series {

namespace {

constexpr std::array<std::string_view, 64> WORDS = {
    "playalbum",      "playartist",     "playID",          "startPlaylist",
    "listplaylists",  "listplaylist",   "addIdToPlaylist", "mixPlaylists",
    "newPlaylist",    "deletePlaylistIndex", "getPresets", "setPresetFromID",
    "setCompression", "setLogging",     "setSegue",        "scanDisk",
    "setRandom",      "tvui",           "hdmi",            "vCache",
    "guest",          "setSorted",      "renameID",        "deleteID",
    "moveID",         "getParent",      "getCDDB",         "security",
    "listalbum",      "albumDetails",   "listartist",      "artistDetails",
    "uploadImages",   "startWebAudio",  "stopWebAudio",    "blob",
    "getDiscid",      "vTunerTop",      "vTunerLink",      "vTunerBack",
    "vTunerSearch",   "vTunerPlaySearchItem", "listClasses", "getMasks",
    "setMasks",       "getThumbs",      "getPhotoSize",    "allStop",
    "makePublic",     "makePrivate",    "newUpload",       "getWebDebug",
    "getWebInfo",     "getAlbumArt",    "getCurrentArt",   "artURL",
    "proxyFetch",     "ffmpeg",         "findAndPlay",     "search",
    "upload",         "setTone",        "listDir",         "status",
};

// A word lost from the list would leave an empty one, which matches everywhere.
static_assert([] {
  for (const auto w : WORDS)
    if (w.empty()) return false;
  return true;
}());

// Ranges are spelled out because isalnum depends on the locale; bytes from 0x80 up fall outside
// them, so a UTF-8 "é" becomes %C3%A9.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::span<const std::string_view> command_words() { return WORDS; }

std::string guarded_query_value(std::string_view text) {
  // Every word starts with an ASCII letter, so a mark always falls on a
  // one-byte character and the rest can go byte by byte.
  std::vector<bool> marked(text.size(), false);
  // Moves on one byte at a time even after a match, so overlapping words are found: "statustatus"
  // becomes "%73tatu%73tatus".
  for (std::size_t i = 0; i < text.size(); ++i)
    for (const std::string_view w : WORDS)
      if (text.substr(i).starts_with(w)) {
        marked[i] = true;
        break;
      }
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  // Three characters per byte is the most the text can grow to, so the loop never reallocates.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since a negative char would make the shift below index outside HEX.
    const auto c = static_cast<unsigned char>(text[i]);
    if (!marked[i] && unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0x0F];
    }
  }
  return out;
}

}  // namespace helix::b_series
