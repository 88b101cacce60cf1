#include "helix/client/key.hpp"

#include "commands/args.hpp"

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
  if (!v.is_string()) return "invalid type: " + commands::describe(v) + ", expected a key word";
  const auto key = key_from_word(v.get_ref<const std::string&>());
  if (!key) {
    std::string reason = "unknown variant " + json::dump(v) + ", expected one of ";
    for (std::size_t i = 0; i < KEY_WORDS.size(); ++i) {
      if (i > 0) reason += ", ";
      reason += '`';
      reason += KEY_WORDS[i];
      reason += '`';
    }
    return reason;
  }
  out = *key;
  return std::nullopt;
}

}  // namespace helix::client
