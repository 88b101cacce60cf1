/*
 * An id must be a menu entry before the configured links are searched; the first link with that
 * key wins.
 */
#include "shell/help_menu.hpp"

namespace shell {

std::optional<std::string_view> help_address(const Context& context, std::string_view id) {
  for (const auto& entry : HELP_ENTRIES) {
    if (entry.id != id) continue;
    for (const auto& link : context.help)
      if (link.key == id) return link.url;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace shell
