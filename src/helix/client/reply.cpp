/*
 * Decodes reply bytes to text, then to JSON, reporting failures as BadReply.
 */
#include "helix/client/reply.hpp"

#include "text/unicode.hpp"

namespace helix::client {

std::expected<json::Value, HelixError> parse_json(std::string_view bytes) {
  auto parsed = json::parse(text::decode_utf8_lossy(bytes));
  if (!parsed) return std::unexpected(HelixError::bad_reply());
  return std::move(*parsed);
}

std::expected<json::Value, HelixError> parse_json_array(std::string_view bytes) {
  auto value = parse_json(bytes);
  // A parse error skips this test and is returned as it came from parse_json.
  if (value && !value->is_array()) return std::unexpected(HelixError::bad_reply());
  return value;
}

}  // namespace helix::client
