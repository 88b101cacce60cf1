// The library search path for any text and page window: the fixed flags and
// window first, the stamp just before the text, the text last, guarded, and
// nothing in it that the unit could take for a separator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "helix/b_series/query.hpp"
#include "helix/client/helix_client.hpp"
#include "text/unicode.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// Input: one byte for the kind, four for the offset, four for the count,
// then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using helix::client::SearchKind;
  if (size < 9) return 0;
  const auto kind = static_cast<SearchKind>(data[0] % 3);
  std::uint32_t offset = 0, count = 0;
  std::memcpy(&offset, data + 1, 4);
  std::memcpy(&count, data + 5, 4);
  const std::string_view text(reinterpret_cast<const char*>(data + 9), size - 9);

  const std::string path = helix::client::HelixClient::b_series_search_path(
      "b2cgi.fcgi", kind, text, offset, count, 1'700'000'000'123);
  const std::uint32_t sent = count == 0 ? 1 : (count > 1000 ? 1000 : count);
  const char* flags[] = {"artists=Y&albums=N&tracks=N", "artists=N&albums=Y&tracks=N",
                         "artists=N&albums=N&tracks=Y"};
  const std::string head = std::string("b2cgi.fcgi?search&") + flags[data[0] % 3] +
                           "&radio=N&video=N&offset=" + std::to_string(offset) +
                           "&count=" + std::to_string(sent) + "&time=1700000000123&string=";
  check(path.starts_with(head));
  const std::string_view tail = std::string_view(path).substr(head.size());
  check(tail == helix::b_series::guarded_query_value(text::trim_white_space(text)));
  check(tail.find_first_of("&=#? ") == std::string_view::npos);
  return 0;
}
