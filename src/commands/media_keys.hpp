#pragma once
// The keyboard's media keys and what each sends to the unit. The order is
// the order they are claimed in; only the play/pause key must be had.
#include <array>
#include <cstdint>
#include <string_view>

#include "helix/client/key.hpp"

namespace commands {

struct MediaKey {
  std::string_view name;    // as log lines name it
  std::uint16_t code;       // the key's code on the desktop the product began on
  helix::client::Key key;   // what a press sends
  bool required;
  std::string_view keysym;  // the X11 key that carries it here
};

inline constexpr std::array<MediaKey, 5> MEDIA_KEYS{{
    {"MediaPlayPause", 0x83, helix::client::Key::Play, true, "XF86AudioPlay"},
    {"MediaTrackNext", 0x86, helix::client::Key::Next, false, "XF86AudioNext"},
    {"MediaTrackPrevious", 0x87, helix::client::Key::Back, false, "XF86AudioPrev"},
    {"MediaFastForward", 0xcd, helix::client::Key::Next, false, "XF86AudioForward"},
    {"MediaRewind", 0xd1, helix::client::Key::Back, false, "XF86AudioRewind"},
}};

// The first row with that key code; null for a key that is none of them.
inline const MediaKey* media_key_by_code(std::uint16_t code) {
  for (const auto& row : MEDIA_KEYS)
    if (row.code == code) return &row;
  return nullptr;
}

inline const MediaKey* media_key_by_keysym(std::string_view keysym) {
  for (const auto& row : MEDIA_KEYS)
    if (row.keysym == keysym) return &row;
  return nullptr;
}

}  // namespace commands
