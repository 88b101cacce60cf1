/*
 * Turns a JSON word into the RadioAct at the same position in RADIO_ACT_WORDS; on failure `out`
 * stays unchanged.
 */
#include "helix/client/radio_act.hpp"

#include "json/decode.hpp"

namespace helix::client {

std::optional<std::string> decode_value(const json::Value& v, RadioAct& out) {
  std::size_t index = 0;
  if (auto reason = json::decode_word(v, RADIO_ACT_WORDS, "a radio act", index)) return reason;
  out = static_cast<RadioAct>(index);
  return std::nullopt;
}

}  // namespace helix::client
