// The entity decoder on any bytes: never grows the text, leaves text without
// an ampersand alone, and keeps well-formed UTF-8 well-formed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "helix/model/readers.hpp"
#include "text/unicode.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = helix::model::decode_entities(in);
  check(out.size() <= in.size());
  if (in.find('&') == std::string_view::npos) check(out == in);
  if (text::is_valid_utf8(in)) check(text::is_valid_utf8(out));
  return 0;
}
