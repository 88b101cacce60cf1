/*
 * Turns a Key into its log name and a word back into a Key. Both readers of words cast an index in
 * KEY_WORDS to Key, so the array and the enum must keep the same order.
 */
#include "helix/client/key.hpp"

#include "json/decode.hpp"

namespace helix::client {

std::string_view debug_form(Key key) {
  switch (key) {
    case Key::Play: return "Play";
    case Key::Next: return "Next";
    case Key::Back: return "Back";
    case Key::Eject: return "Eject";
  }
  return "Play";
}

std::optional<Key> key_from_word(std::string_view word) {
  for (std::size_t i = 0; i < KEY_WORDS.size(); ++i)
    if (KEY_WORDS[i] == word) return static_cast<Key>(i);
  return std::nullopt;
}

std::optional<std::string> decode_value(const json::Value& v, Key& out) {
  std::size_t index = 0;
  // When there is a reason, out keeps the value the caller gave it.
  if (auto reason = json::decode_word(v, KEY_WORDS, "a key word", index)) return reason;
  out = static_cast<Key>(index);
  return std::nullopt;
}

}  // namespace helix::client
