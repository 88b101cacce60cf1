/*
 * Finds an embedded page file for a request path, unpacks it with Brotli and adds its content type
 * and, for HTML, its script policy. serve() runs these steps in order and passes on the first
 * error. Lookup uses the slot function from asset_hash.hpp, so the table must have been built with
 * that same function, seed and slot count.
 */
#include "shell/assets.hpp"

#include <array>
#include <string>

#include <brotli/decode.h>

#include "shell/asset_hash.hpp"

namespace shell {

const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  // slot_of() masks with the slot count minus one, which needs a power of two and would give an
  // index out of range for zero slots.
  if (table.slots.empty()) return nullptr;
  const auto index = table.slots[slot_of(path, table.seed, table.slots.size())];
  if (index < 0 || static_cast<std::size_t>(index) >= table.entries.size()) return nullptr;
  const AssetEntry& entry = table.entries[static_cast<std::size_t>(index)];
  // A path that is not in the table still hashes to some slot, perhaps a used one, so the paths
  // themselves must be compared.
  return entry.path == path ? &entry : nullptr;
}

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path,
                                std::string_view entry_page) {
  // For "docs" the order is "docs", "docs.html", "docs/index.html", then the entry page. The
  // result is null only when the table lacks the entry page too.
  const std::string path = request_path.empty() ? std::string("index.html") : std::string(request_path);
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const AssetEntry* e = find_asset(table, candidate)) return e;
  }
  return find_asset(table, entry_page);
}

std::expected<std::vector<std::uint8_t>, std::string> decompress(const AssetTable& table,
                                                                 const AssetEntry& entry) {
  if (std::size_t(entry.offset) + entry.compressed_size > table.blob.size())
    return std::unexpected("the entry " + std::string(entry.path) + " lies outside the table");
  std::vector<std::uint8_t> out(entry.size);
  // Goes in as the room available and comes back as the bytes written; an entry that unpacks to
  // fewer bytes than its recorded size is refused below.
  std::size_t decoded = out.size();
  const auto result = BrotliDecoderDecompress(entry.compressed_size, table.blob.data() + entry.offset,
                                              &decoded, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size)
    return std::unexpected("the entry " + std::string(entry.path) + " does not decompress");
  return out;
}

std::string_view content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".txt", "text/plain"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
  }};
  // Dots in folder names do not count: "v1.2/readme" has no extension and is served as bytes. The
  // comparison is case-sensitive, so ".PNG" is not ".png".
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    const auto ext = name.substr(dot);
    for (const auto& [e, type] : types)
      if (e == ext) return type;
  }
  return "application/octet-stream";
}

// One hash "sha256-x" gives "; script-src 'self' 'sha256-x'" after the configured text. That text
// should hold no script-src of its own, since browsers honour only the first directive of a name.
std::string page_policy(std::string_view configured, std::span<const std::string_view> script_hashes) {
  std::string policy(configured);
  policy += "; script-src 'self'";
  for (const auto& hash : script_hashes) {
    policy += " '";
    policy += hash;
    policy += '\'';
  }
  return policy;
}

std::expected<Served, std::string> serve(const Context& context, std::string_view request_path) {
  const AssetTable& table = context.assets;
  const AssetEntry* entry = resolve_asset(table, request_path, context.entry_page);
  if (!entry) return std::unexpected("the table holds no entry page");
  auto body = decompress(table, *entry);
  if (!body) return std::unexpected(body.error());
  // The type comes from the entry found, not from the request: "docs" served from "docs.html" must
  // count as HTML to get its policy.
  Served served{entry->path, content_type(entry->path), std::move(*body), std::nullopt};
  if (served.content_type == "text/html") {
    if (std::size_t(entry->first_hash) + entry->hash_count > table.script_hashes.size())
      return std::unexpected("the entry " + std::string(entry->path) + " names hashes outside the table");
    served.csp = page_policy(context.csp, table.script_hashes.subspan(entry->first_hash, entry->hash_count));
  }
  return served;
}

}  // namespace shell
