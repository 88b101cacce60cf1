/*
 * Turns the bytes of a release manifest into a Manifest for one platform. Checks run from the
 * outside in: size, JSON, root object, then fields, and each failure gives the same error text. Of
 * the packages, only the requested platform's entry is looked at.
 */
#include "updates/manifest.hpp"

#include "json/json.hpp"

namespace updates {

namespace {

std::unexpected<std::string> unreadable() { return std::unexpected(std::string(UNREADABLE_MANIFEST)); }

// Nesting beyond this is no manifest of ours.
constexpr std::size_t MANIFEST_DEPTH = 8;

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view bytes, std::string_view platform) {
  if (bytes.size() > MANIFEST_CAP) return unreadable();
  auto parsed = json::parse(bytes, MANIFEST_DEPTH);
  if (!parsed || !parsed->is_object()) return unreadable();
  const auto& root = *parsed;
  auto version = root.find("version");
  if (version == root.end() || !version->is_string()) return unreadable();
  Manifest m;
  m.version = version->get<std::string>();
  if (auto notes = root.find("notes"); notes != root.end() && !notes->is_null()) {
    if (!notes->is_string()) return unreadable();
    m.notes = notes->get<std::string>();
  }
  auto packages = root.find("packages");
  // No packages, or none for this platform, is a valid answer: the version and notes come back
  // with package unset.
  if (packages == root.end() || packages->is_null()) return m;
  if (!packages->is_object()) return unreadable();
  auto package = packages->find(std::string(platform));
  if (package == packages->end() || package->is_null()) return m;
  if (!package->is_object()) return unreadable();
  auto url = package->find("url");
  auto signature = package->find("signature");
  // An entry that exists needs both strings; half an entry fails the whole manifest.
  if (url == package->end() || !url->is_string() || signature == package->end() || !signature->is_string())
    return unreadable();
  m.package = Package{url->get<std::string>(), signature->get<std::string>()};
  return m;
}

}  // namespace updates
