#pragma once
// The page's permissions: which calls from the page the shell carries out,
// and which it refuses before anything runs.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "shell/context.hpp"

namespace shell {

// The page's own origin: the embedded files are served under it, and it is
// the only address the window may show.
inline constexpr std::string_view PAGE_SCHEME = "dorvane";
inline constexpr std::string_view PAGE_ORIGIN = "dorvane://localhost";

// Whether the window may navigate to `uri`: only to the page's own origin.
bool is_page_address(std::string_view uri);

enum class Theme { Light, Dark };

struct PageCall {
  enum class Kind { Command, SetTheme, IsFullscreen, StartDragging, OpenUrl };
  Kind kind = Kind::Command;
  std::optional<Theme> theme;  // set_theme: none follows the desktop's own
  std::string url;             // open_url
};

// A granted call, or the bare text the page's call is rejected with.
std::expected<PageCall, std::string> admit(const Capability& capability, std::string_view name,
                                           const json::Value& args);

}  // namespace shell
