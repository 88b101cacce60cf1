#pragma once
// The Help menu's entries: ids, texts and the addresses they open. The
// addresses are settings of the build (config/context.json).
#include <array>
#include <optional>
#include <string_view>

#include "shell/context.hpp"

namespace shell {

struct HelpEntry {
  std::string_view id;
  std::string_view text;
};

// In menu order; a separator stands before HELP_SECOND_SECTION.
inline constexpr std::array<HelpEntry, 7> HELP_ENTRIES{{
    {"help:website", "Dorvane Website"},
    {"help:reddit", "News on Reddit\u2026"},
    {"help:discord", "Help on Discord\u2026"},
    {"help:contact", "Contact the Developer\u2026"},
    {"help:support", "Support Dorvane on Ko-fi\u2026"},
    {"help:privacy", "Privacy Policy"},
    {"help:terms", "Terms"},
}};
inline constexpr std::size_t HELP_SECOND_SECTION = 5;

// The address a chosen id opens; none for an id that is no entry's.
std::optional<std::string_view> help_address(const Context& context, std::string_view id);

}  // namespace shell
