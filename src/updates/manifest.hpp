#pragma once
// The release manifest the feed answers:
//   {"version": "1.0.1", "notes": "…" or null,
//    "packages": {"linux-x86_64": {"url": "https://…", "signature": "<minisign text>"}}}
// Read from bytes alone, so it can be fuzzed; whether it offers an update is
// the updater's decision.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace updates {

// The package key of this build's platform.
#if defined(__x86_64__)
inline constexpr std::string_view PLATFORM = "linux-x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view PLATFORM = "linux-aarch64";
#else
inline constexpr std::string_view PLATFORM = "linux-unknown";
#endif

// A manifest is a few lines of text; more than this is no manifest.
inline constexpr std::size_t MANIFEST_CAP = 1 << 20;

struct Package {
  std::string url;
  std::string signature;  // the minisign signature text
};

struct Manifest {
  std::string version;
  std::optional<std::string> notes;  // as given; blank notes stay blank here
  // None when the release has no package for this platform.
  std::optional<Package> package;
};

inline constexpr std::string_view UNREADABLE_MANIFEST = "the release manifest cannot be read";

std::expected<Manifest, std::string> parse_manifest(std::string_view bytes,
                                                    std::string_view platform = PLATFORM);

}  // namespace updates
