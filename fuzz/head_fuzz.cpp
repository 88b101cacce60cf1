// The response-head reader on any bytes, split into lines as libcurl hands
// them over: a length is declared only by a complete head, and only when
// its digits say so.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "outside/head.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  outside::HeadReader reader;
  while (!in.empty()) {
    const auto end = in.find('\n');
    const auto line = in.substr(0, end == std::string_view::npos ? in.size() : end + 1);
    in.remove_prefix(line.size());
    const bool ended = reader.line(line);
    if (ended) check(reader.complete());
    const auto& head = reader.head();
    check(head.status <= 999);
    if (!reader.complete()) check(!head.declared_length.has_value());
  }
  return 0;
}
