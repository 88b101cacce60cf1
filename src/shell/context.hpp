#pragma once
// The application context: everything the shell needs before it can start,
// fixed at build time from config/ and the built page, and compiled in.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct Identity {
  std::string_view name;
  std::string_view version;
  std::string_view description;
  std::string_view identifier;  // reverse-domain; names the data and log folders
};

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool title_hidden = false;
};

struct Link {
  std::string_view key;
  std::string_view url;
};

// What the page may call.
struct Capability {
  std::span<const std::string_view> commands;
  std::span<const std::string_view> window_operations;
  std::span<const Link> links;  // the only addresses open_url opens
};

struct AssetEntry {
  std::string_view path;
  std::uint32_t offset = 0;           // into the table's blob
  std::uint32_t compressed_size = 0;  // brotli
  std::uint32_t size = 0;             // once decompressed
  std::uint32_t first_hash = 0;       // into the table's script hashes
  std::uint32_t hash_count = 0;       // inline scripts of an HTML page
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::int32_t> slots;  // perfect hash: entry index or -1
  std::uint64_t seed = 0;
  std::span<const std::uint8_t> blob;
  std::span<const std::string_view> script_hashes;  // "sha256-" and base64
};

struct Context {
  Identity identity;
  WindowConfig window;
  std::string_view csp;  // as configured; completed per page when served
  std::string_view entry_page;
  Capability capability;
  AssetTable assets;
  // The Help menu's addresses by entry id ("help:terms" and so on).
  std::span<const Link> help;
};

// The compiled-in context (generated).
const Context& embedded_context();

// Checks the compiled-in context before the shell relies on it.
std::expected<Context, std::string> build_context();

}  // namespace shell
