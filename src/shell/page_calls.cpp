/*
 * Sorts each call from the page into a kind the shell can carry out, or into a rejection text. The
 * capability's command list is asked first, then open_url is settled by the link list alone, and
 * last come the window operations, which must be both listed and known here. Nothing is carried
 * out at this stage.
 */
#include "shell/page_calls.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace shell {

namespace {

bool listed(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

std::string invalid(std::string_view key, std::string_view command, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// Null both for an absent key and for args that are no object. The pointer leads into `args` and
// is good only as long as they are.
const json::Value* member(const json::Value& args, const char* key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

bool is_page_address(std::string_view uri) {
  if (!uri.starts_with(PAGE_ORIGIN)) return false;
  const auto rest = uri.substr(PAGE_ORIGIN.size());
  // A bare origin, or a path right after it: "dorvane://localhost.example/"
  // and "dorvane://localhost@example/" name other hosts.
  return rest.empty() || rest.front() == '/';
}

std::expected<PageCall, std::string> admit(const Capability& capability, std::string_view name,
                                           const json::Value& args) {
  using Kind = PageCall::Kind;
  // A match here ends the search with the arguments unread, so a name that has its own branch
  // below must not be listed as a command, or that branch is never reached.
  if (listed(capability.commands, name)) return PageCall{Kind::Command, {}, {}};

  if (name == "open_url") {
    const json::Value* url = member(args, "url");
    if (!url || url->is_null())
      return std::unexpected(invalid("url", name, "command open_url missing required key url"));
    if (!url->is_string()) return std::unexpected(invalid("url", name, "expected a string"));
    const auto& text = url->get_ref<const std::string&>();
    // Exact text only: a look-alike on the same site, or the same address
    // spelled differently, is not one of the page's links.
    const bool granted =
        std::ranges::any_of(capability.links, [&](const Link& link) { return link.url == text; });
    if (!granted) return std::unexpected(fmt::format("Not allowed to open {}", text));
    return PageCall{Kind::OpenUrl, {}, text};
  }

  // An operation that is not granted gets the same text as one that does not exist.
  if (!listed(capability.window_operations, name))
    return std::unexpected(fmt::format("Command {} not found", name));

  if (name == "set_theme") {
    const json::Value* theme = member(args, "theme");
    // A missing theme counts as null and is accepted, unlike a missing url above.
    if (!theme || theme->is_null()) return PageCall{Kind::SetTheme, std::nullopt, {}};
    // A value of another type, such as 1, equals neither text and ends in the error below; case
    // counts, so "Dark" does too.
    if (*theme == "light") return PageCall{Kind::SetTheme, Theme::Light, {}};
    if (*theme == "dark") return PageCall{Kind::SetTheme, Theme::Dark, {}};
    return std::unexpected(invalid("theme", name, "expected \"light\", \"dark\" or null"));
  }
  if (name == "is_fullscreen") return PageCall{Kind::IsFullscreen, {}, {}};
  if (name == "start_dragging") return PageCall{Kind::StartDragging, {}, {}};
  // Granted in the configuration but unknown to this shell.
  return std::unexpected(fmt::format("Command {} not found", name));
}

}  // namespace shell
