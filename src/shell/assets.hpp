#pragma once
// Serving the embedded page files.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.hpp"

namespace shell {

// The entry whose path is exactly `path`, if any.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// The entry a request path is served from: the path itself, then with ".html",
// then with "/index.html", then the entry page. An empty path is "index.html".
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path,
                                std::string_view entry_page);

std::expected<std::vector<std::uint8_t>, std::string> decompress(const AssetTable& table,
                                                                 const AssetEntry& entry);

// By extension; unknown kinds are served as bytes.
std::string_view content_type(std::string_view path);

// The configured policy completed with a page's own inline-script hashes.
std::string page_policy(std::string_view configured, std::span<const std::string_view> script_hashes);

struct Served {
  std::string_view path;  // of the entry served, which names its content type
  std::string_view content_type;
  std::vector<std::uint8_t> body;
  std::optional<std::string> csp;  // on HTML pages only
};

std::expected<Served, std::string> serve(const Context& context, std::string_view request_path);

}  // namespace shell
