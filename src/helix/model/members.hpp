#pragma once
// Finds many members of one JSON object in a single pass over it. Objects
// keep their keys in a list, so looking up each key on its own would scan
// the reply once per field on every status poll.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/json.hpp"

namespace helix::model {

template <std::size_t N>
class MemberNames {
 public:
  // `names` in the caller's slot order; looked up exactly, byte for byte.
  consteval explicit MemberNames(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) entries_[i] = {names[i], i};
    std::ranges::sort(entries_, {}, &Entry::name);
  }

  // The members named, by slot; nullptr for a missing one or when `object`
  // is not an object.
  std::array<const json::Value*, N> find_in(const json::Value& object) const {
    std::array<const json::Value*, N> found{};
    if (!object.is_object()) return found;
    for (auto it = object.begin(); it != object.end(); ++it) {
      const std::string_view key = it.key();
      const auto e = std::ranges::lower_bound(entries_, key, {}, &Entry::name);
      if (e != entries_.end() && e->name == key && found[e->slot] == nullptr)
        found[e->slot] = &*it;
    }
    return found;
  }

 private:
  struct Entry {
    std::string_view name;
    std::size_t slot = 0;
  };
  std::array<Entry, N> entries_{};
};

}  // namespace helix::model
