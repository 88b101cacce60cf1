#include "helix/client/reply.hpp"

#include "text/unicode.hpp"

namespace helix::client {

std::expected<json::Value, HelixError> parse_json(std::string_view bytes) {
  auto parsed = json::parse(text::decode_utf8_lossy(bytes));
  if (!parsed) return std::unexpected(HelixError::bad_reply());
  return std::move(*parsed);
}

}  // namespace helix::client
