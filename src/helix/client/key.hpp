#pragma once
// The transport keys a press sends.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace helix::client {

enum class Key : std::uint8_t { Play, Next, Back, Eject };

// What the unit is sent for each key, in the order of Key; also the page's
// JSON word for it.
inline constexpr std::array<std::string_view, 4> KEY_WORDS{"play", "next", "back", "eject"};

inline std::string_view key_word(Key key) { return KEY_WORDS[static_cast<std::size_t>(key)]; }

// The variant's name (Play, Next, Back, Eject), for log lines.
std::string_view debug_form(Key key);

// The key a JSON word names: exactly one of KEY_WORDS.
std::optional<Key> key_from_word(std::string_view word);

// For the command decoder: the reason `v` is no key, or nothing when it is.
std::optional<std::string> decode_value(const json::Value& v, Key& out);

}  // namespace helix::client
