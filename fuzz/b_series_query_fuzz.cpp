// Free text for a B-series query: the encoding decodes back to the text, is
// plain query-safe ASCII, and never holds one of the unit's command words.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "helix/b_series/query.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case hex is not what the unit is sent
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = helix::b_series::guarded_query_value(in);
  std::string decoded;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '%') {
      check(i + 2 < out.size());
      const int hi = hex(out[i + 1]), lo = hex(out[i + 2]);
      check(hi >= 0 && lo >= 0);
      decoded += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '_' || c == '.' || c == '~';
      check(plain);
      decoded += c;
    }
  }
  check(decoded == in);
  for (const std::string_view w : helix::b_series::command_words())
    check(out.find(w) == std::string::npos);
  return 0;
}
