/*
 * Encodes text for use as a query value by looking each byte up in a table, and supplies the time
 * stamp for B-series paths.
 */
#include "helix/client/query.hpp"

#include <array>
#include <chrono>

namespace helix::client {

namespace {

// Filled in at compile time, with one entry for each possible byte value.
constexpr std::array<bool, 256> ENCODED = [] {
  std::array<bool, 256> table{};
  for (int b = 0x00; b <= 0x20; ++b) table[b] = true;
  for (const unsigned char c : std::string_view("\"#%&+<=>?[\\]^`{|}")) table[c] = true;
  for (int b = 0x7F; b <= 0xFF; ++b) table[b] = true;
  return table;
}();

}  // namespace

// Takes raw text, and only once: "%" is encoded too, so "%20" would become "%2520".
std::string query_value(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // A plain char may be negative from 0x80 up, which would index outside the table.
    const auto c = static_cast<unsigned char>(ch);
    if (ENCODED[c]) {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace helix::client
