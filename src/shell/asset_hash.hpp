#pragma once
// The hash behind the embedded file table. The build-time generator and the
// program must agree on it bit for bit, so it lives in one header that both
// include; it is header-only so the generator needs no library of ours.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline std::uint64_t path_hash(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // FNV alone spreads short keys that differ in their last byte poorly over
  // the low bits that pick the slot; a final avalanche fixes that.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

inline std::size_t slot_of(std::string_view text, std::uint64_t seed, std::size_t slot_count) {
  return static_cast<std::size_t>(path_hash(text, seed) & (slot_count - 1));
}

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::int32_t> slots;  // a power of two long; key index or -1
};

// Finds a seed under which every key has a slot of its own. Fails only for
// duplicate keys, which no seed can separate.
inline std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) return std::nullopt;
  std::size_t count = std::bit_ceil(std::max<std::size_t>(2, keys.size() * 2));
  for (;; count *= 2) {
    for (std::uint64_t seed = 0; seed < 4096; ++seed) {
      std::vector<std::int32_t> slots(count, -1);
      bool clash = false;
      for (std::size_t i = 0; i < keys.size() && !clash; ++i) {
        auto& slot = slots[slot_of(keys[i], seed, count)];
        if (slot != -1) clash = true;
        else slot = static_cast<std::int32_t>(i);
      }
      if (!clash) return PerfectHash{seed, std::move(slots)};
    }
  }
}

}  // namespace shell
