/*
 * Turns a JSON word into the SearchKind at the same position in SEARCH_KIND_WORDS; on failure
 * `out` stays unchanged.
 */
#include "helix/client/search_kind.hpp"

#include "json/decode.hpp"

namespace helix::client {

std::optional<std::string> decode_value(const json::Value& v, SearchKind& out) {
  std::size_t index = 0;
  if (auto reason = json::decode_word(v, SEARCH_KIND_WORDS, "a search kind", index)) return reason;
  out = static_cast<SearchKind>(index);
  return std::nullopt;
}

}  // namespace helix::client
