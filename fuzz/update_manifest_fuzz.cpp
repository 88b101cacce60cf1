// The release manifest reader on arbitrary bytes: it never crashes, and what
// it reads back holds only what the text gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updates/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto m = updates::parse_manifest(text);
  if (m && (m->version.size() > size || (m->package && m->package->url.size() > size))) std::abort();
  return 0;
}
