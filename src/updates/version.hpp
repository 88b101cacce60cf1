#pragma once
// Release versions and their order, so an update is offered only when it is
// newer than what runs: a feed must never talk the program into a downgrade.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updates {

// major.minor.patch, an optional pre-release after "-", build metadata after
// "+" (checked, then left out of the order).
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
};

// None unless the whole text is a version in that form: no leading zeros in
// numbers, no empty identifiers, nothing before or after.
std::optional<Version> parse_version(std::string_view text);

// A release version sorts after its pre-releases; pre-release identifiers
// compare field by field, numbers numerically and below words.
std::strong_ordering operator<=>(const Version& a, const Version& b);
inline bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace updates
